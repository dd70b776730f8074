#!/usr/bin/env python3
"""Pages written by veskadel-cli against the shell's `cat new > page`, by the same user,
in twin folders set up alike from a seeded table of owners, groups, modes, ACLs, default
ACLs, set-id bits, attributes, sticky, append-only and write-only folders. Each twin must
end alike: whether the write succeeded, the page's bytes, owner, group, mode, ACL and
extended attributes, and the folder's names (nothing left behind); and where the page
has other names (hard links in its folder and in another), what each of them shows.

Usage: access_against_shell.py VESKADEL_CLI [CASES] [SEED]   (as root; exit 77 otherwise)
CASES and SEED default to ACCESS_CASES (400) and ACCESS_SEED (1) of the environment.
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

NOBODY = 65534
USERS = 100  # a group nobody is not in
# A file capability (CAP_NET_RAW, effective), as setcap writes it.
CAPABILITY = struct.pack("<IIIII", 0x02000001, 1 << 13, 0, 0, 0)


def run_as(user, argv, cwd):
    prefix = [] if user == 0 else ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
    return subprocess.run(prefix + argv, cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)


def attributes(path):
    try:
        names = os.listxattr(path, follow_symlinks=False)
    except OSError:
        return {}
    return {name: os.getxattr(path, name, follow_symlinks=False) for name in sorted(names)}


def far_folder(folder):
    """The other folder that holds a name of the page, where the case gives it one."""
    return folder + "-far"


def content_of(path):
    with open(path, "rb") as f:
        return f.read()


def state(folder):
    """What the shell's twin and the tool's must agree on."""
    page = os.path.join(folder, "page.htm")
    names = sorted(os.listdir(folder))
    result = {"names": names}
    for other in (os.path.join(folder, "other.htm"), os.path.join(far_folder(folder), "page.htm")):
        if os.path.lexists(other):
            result[other[len(folder):]] = content_of(other)
    if not os.path.lexists(page):
        return result
    st = os.stat(page, follow_symlinks=False)
    result.update({"content": content_of(page), "uid": st.st_uid, "gid": st.st_gid,
                   "mode": oct(st.st_mode & 0o7777), "links": st.st_nlink,
                   "attributes": attributes(page)})
    return result


def chattr(flag, path):
    return subprocess.run(["chattr", flag, path], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def set_up(folder, case):
    os.mkdir(folder)
    page = os.path.join(folder, "page.htm")
    if case["existing"]:
        with open(page, "wb") as f:
            f.write(b"old page\r\n")
        os.chown(page, case["file_owner"], case["file_group"])
        os.chmod(page, case["file_mode"])
        if case["file_acl"]:
            subprocess.run(["setfacl", "-m", case["file_acl"], page], check=True)
        for name, value in case["file_attributes"]:
            os.setxattr(page, name, value)
        if case["links"] == "same":
            os.link(page, os.path.join(folder, "other.htm"))
        elif case["links"] == "far":
            os.mkdir(far_folder(folder))
            os.link(page, os.path.join(far_folder(folder), "page.htm"))
        if case["file_append_only"]:
            chattr("+a", page)
    os.chown(folder, case["folder_owner"], case["folder_group"])
    os.chmod(folder, case["folder_mode"])
    if case["default_acl"]:
        subprocess.run(["setfacl", "-d", "-m", case["default_acl"], folder], check=True)
    if case["folder_append_only"]:
        chattr("+a", folder)


def tear_down(folder):
    subprocess.run(["chattr", "-R", "-a", folder], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    shutil.rmtree(folder, ignore_errors=True)
    shutil.rmtree(far_folder(folder), ignore_errors=True)


def generate(rng):
    existing = rng.random() < 0.75
    attrs = []
    if existing:
        if rng.random() < 0.3:
            attrs.append(("user.note", b"kept"))
        if rng.random() < 0.2:
            attrs.append(("trusted.mark", b"root's"))
        if rng.random() < 0.2:
            attrs.append(("security.capability", CAPABILITY))
    return {
        "runner": rng.choice([0, NOBODY]),
        "existing": existing,
        "file_owner": rng.choice([0, NOBODY]),
        "file_group": rng.choice([0, NOBODY, USERS]),
        "file_mode": rng.choice([0o644, 0o664, 0o666, 0o600, 0o444, 0o4755, 0o2775, 0o6777, 0o2664]),
        "file_acl": rng.choice(["", "", "u:nobody:rw", "g:users:rw", "u:nobody:r,m::r"]),
        "file_attributes": attrs,
        # Other names of the page: none, one beside it, one in another folder.
        "links": rng.choice(["", "", "", "same", "far"]) if existing else "",
        "file_append_only": existing and rng.random() < 0.05,
        "folder_owner": rng.choice([0, NOBODY]),
        "folder_group": rng.choice([0, NOBODY, USERS]),
        "folder_mode": rng.choice([0o755, 0o777, 0o1777, 0o333, 0o733, 0o2777, 0o775, 0o555]),
        "default_acl": rng.choice(["", "", "", "u::rwx,g::rwx,o::-", "u:nobody:rw,g::r,o::-"]),
        "folder_append_only": rng.random() < 0.15,
    }


def compare(case, shell, tool):
    """The differences, where the shell's twin is the judge."""
    if case["runner"] != 0:
        # Attributes of the trusted namespace are invisible to an ordinary user, so a run
        # cannot know that a replacement would drop them (README, "How pages are written").
        for side in (shell, tool):
            if "attributes" in side:
                side["attributes"] = {k: v for k, v in side["attributes"].items()
                                      if not k.startswith("trusted.")}
    return [f"{key}: shell {shell.get(key)!r}, tool {tool.get(key)!r}"
            for key in sorted(set(shell) | set(tool)) if shell.get(key) != tool.get(key)]


def main():
    if os.geteuid() != 0:
        print("SKIP: needs root to set up other users' files, attributes and folder flags")
        return 77
    cli = os.path.abspath(sys.argv[1])
    cases = int(sys.argv[2] if len(sys.argv) > 2 else os.environ.get("ACCESS_CASES", 400))
    seed = int(sys.argv[3] if len(sys.argv) > 3 else os.environ.get("ACCESS_SEED", 1))
    rng = random.Random(seed)
    base = tempfile.mkdtemp(prefix="tarvanel-access-", dir="/var/tmp")
    os.chmod(base, 0o755)
    # The data and the page the shell writes, readable by every user.
    data = os.path.join(base, "nav.txt")
    with open(data, "wb") as f:
        f.write(b"<MENU Start,|index.html|>\r\n  <ITEM \xc4rzte,|aerzte.html|>\r\n</MENU>\r\n")
    expected = os.path.join(base, "expected.htm")
    subprocess.run([cli, data, expected], check=True, stdout=subprocess.DEVNULL)
    os.chmod(data, 0o644)
    os.chmod(expected, 0o644)
    if not chattr("+a", base) or not chattr("-a", base):
        print("note: the file system has no append-only flag; those cases are plain folders")
    failures = 0
    tried = {"written": 0, "refused": 0}
    for number in range(cases):
        case = generate(rng)
        shell_side = os.path.join(base, f"shell-{number}")
        tool_side = os.path.join(base, f"tool-{number}")
        set_up(shell_side, case)
        set_up(tool_side, case)
        shell = run_as(case["runner"], ["sh", "-c", f"cat '{expected}' > page.htm"], shell_side)
        tool = run_as(case["runner"], [cli, data, "page.htm"], tool_side)
        shell_state = state(shell_side)
        tool_state = state(tool_side)
        differences = compare(case, shell_state, tool_state)
        if (shell.returncode == 0) != (tool.returncode == 0):
            differences.insert(0, f"shell exit {shell.returncode} ({shell.stderr.decode().strip()}), "
                                  f"tool exit {tool.returncode} ({tool.stderr.decode().strip()})")
        tried["written" if shell.returncode == 0 else "refused"] += 1
        if differences:
            failures += 1
            print(f"case {number} (seed {seed}): {case}")
            for line in differences:
                print("   ", line)
        tear_down(shell_side)
        tear_down(tool_side)
    shutil.rmtree(base, ignore_errors=True)
    print(f"{cases} set-ups against the shell: {tried['written']} written, "
          f"{tried['refused']} refused by both or either, {failures} differing")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
