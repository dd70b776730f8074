# Bash completion for veskadel-cli.
_veskadel_cli() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case $prev in
        -t|--target)
            return
            ;;
        -H|--header|-F|--footer)
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        -s|--settings)
            COMPREPLY=($(compgen -f -X '!*.ini' -- "$cur") $(compgen -d -- "$cur"))
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-t --target= -H --header= -F --footer= -s --settings=
            -n --no-settings -c --check -h --help -V --version --' -- "$cur"))
        [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _veskadel_cli veskadel-cli
