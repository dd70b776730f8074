# Bash completion for veskadel-cli.
_veskadel_cli() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD-1]}
    # Bash splits --option=VALUE at the '=': the option is the word before it.
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi
    # After "--", every word is a file, whatever it looks like. An option's value (a frame
    # called "--", given as "-t --" or "--target=--") ends nothing.
    local i=1
    while ((i < COMP_CWORD)); do
        case ${COMP_WORDS[i]} in
            --)
                compopt -o filenames 2> /dev/null
                COMPREPLY=($(compgen -f -- "$cur"))
                return
                ;;
            -t|--target|-H|--header|-F|--footer|-s|--settings|--page|--open|--encoding|--format|--ignore|--select|--fail-on|--explain)
                ((i++))
                [[ ${COMP_WORDS[i]} == = ]] && ((i++))
                ;;
        esac
        ((i++))
    done
    case $prev in
        -t|--target|--ignore|--select|--explain)
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W 'gcc json sarif github' -- "$cur"))
            return
            ;;
        --fail-on)
            COMPREPLY=($(compgen -W 'error warning note never' -- "$cur"))
            return
            ;;
        -H|--header|-F|--footer)
            compopt -o filenames 2> /dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --page)
            COMPREPLY=($(compgen -W 'list tree' -- "$cur"))
            return
            ;;
        --encoding)
            COMPREPLY=($(compgen -W 'utf-8 windows-1252' -- "$cur"))
            return
            ;;
        --open)
            return
            ;;
        -s|--settings)
            compopt -o filenames 2> /dev/null
            COMPREPLY=($(compgen -f -X '!*.ini' -- "$cur") $(compgen -d -- "$cur"))
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-t --target= -H --header= -F --footer= -s --settings=
            -n --no-settings -c --check -v --verbose -h --help -V --version --page= --open=
            --open-all --encoding= --format= --ignore= --select= --fail-on= --explain=
            --checked --' -- "$cur"))
        [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2> /dev/null
        return
    fi
    compopt -o filenames 2> /dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _veskadel_cli veskadel-cli
