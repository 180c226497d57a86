#!/usr/bin/env python3
"""clang-tidy with a memory: stands in for the clang-tidy binary under run-clang-tidy.

A file is checked again only when what clang-tidy would see of it changes. The key is a hash of
the clang-tidy version, the .clang-tidy file, the file's compile flags and every file its compile
reads (the source and each header, as the preprocessor finds them: name and contents, so a NOLINT
counts), every path under the checkout written relative to it, so that a clone in another folder
finds the results of this one. Listing what a compile reads takes a tenth of the time that
preprocessing it takes. Only clean results are kept: a file with a finding is checked, and shown,
every time.

Arguments are clang-tidy's, as run-clang-tidy passes them (-p=<build>, then the file last).
ZIRA_TIDY_CACHE names the cache folder. The keys of the tree's last clean run also travel with the
checkout, in .clang-tidy-clean (ZIRA_TIDY_CLEAN_LIST names another list; empty, none), so that a
new machine does not check again what the developer's machine found clean. ZIRA_TIDY_LOG, when
set, gets one line per file: "hit <file> <key>", "checked <file> <key> clean" or "checked <file>
<key> faulty".
"""
import hashlib
import json
import os
import shlex
import subprocess
import sys

CLANG_TIDY = os.environ.get("ZIRA_CLANG_TIDY", "clang-tidy")
ROOT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
CACHE = os.environ.get("ZIRA_TIDY_CACHE") or os.path.join(
    os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "zira-tidy")
CLEAN_LIST = os.environ.get("ZIRA_TIDY_CLEAN_LIST", os.path.join(ROOT, ".clang-tidy-clean"))


def listed_clean(key):
    if not CLEAN_LIST or not os.path.exists(CLEAN_LIST):
        return False
    with open(CLEAN_LIST, encoding="utf-8") as listing:
        return any(line.strip() == key for line in listing)


def version_text():
    # The host CPU it names differs between machines and changes nothing clang-tidy says.
    text = subprocess.run([CLANG_TIDY, "--version"], capture_output=True, check=True).stdout
    return b"\n".join(line for line in text.splitlines() if b"Host CPU" not in line)


def run_real(args):
    return subprocess.run([CLANG_TIDY] + args).returncode


def compile_entry(build_path, source):
    with open(os.path.join(build_path, "compile_commands.json"), encoding="utf-8") as db:
        for entry in json.load(db):
            path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
            if path == source:
                return entry
    return None


def compile_words(entry):
    """The file's compile command without its outputs: what decides what the compiler reads."""
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    command = []
    skip = 0
    for word in words:
        if skip:
            skip -= 1
            continue
        if word in ("-o", "-MF", "-MT", "-MQ"):
            skip = 1
            continue
        if word in ("-c", "-MD", "-MMD"):
            continue
        command.append(word)
    return command


def inputs(command, directory):
    """Every file the compile reads, as the preprocessor lists them for make; None if it fails."""
    listed = subprocess.run(command + ["-M"], cwd=directory, capture_output=True)
    if listed.returncode != 0:
        return None
    # make's syntax: continued lines, a space in a name escaped, the target before the colon.
    text = listed.stdout.replace(b"\\\n", b" ").replace(b"\\ ", b"\0")
    words = text.split()[1:]
    return [os.path.realpath(os.path.join(directory, word.replace(b"\0", b" ").decode()))
            for word in words]


def relative(data, build_dir):
    # The build folder first: it usually lies inside the checkout.
    for folder, name in ((build_dir, b"@BUILD@"), (ROOT, b"@ROOT@")):
        data = data.replace(os.path.realpath(folder).encode(), name)
    return data


def main():
    args = sys.argv[1:]
    build_path = next((a[3:] for a in args if a.startswith("-p=")), None)
    files = [a for a in args if not a.startswith("-")]
    if build_path is None or len(files) != 1 or "-list-checks" in args:
        return run_real(args)
    source = os.path.realpath(files[0])
    entry = compile_entry(build_path, source)
    if entry is None:
        return run_real(args)

    key = hashlib.sha256()
    key.update(version_text())
    with open(os.path.join(ROOT, ".clang-tidy"), "rb") as config:
        key.update(config.read())
    key.update(relative(" ".join(a for a in args if a != files[0]).encode(), build_path))
    command = compile_words(entry)
    key.update(relative("\0".join(command).encode(), entry["directory"]))
    key.update(relative(os.path.relpath(source, ROOT).encode(), entry["directory"]))
    files_read = inputs(command, entry["directory"])
    if files_read is None:
        return run_real(args)  # clang-tidy reports the error in its own words
    for path in files_read:
        with open(path, "rb") as read:
            contents = hashlib.sha256(read.read()).hexdigest()
        key.update(relative(f"\0{path}\0{contents}".encode(), entry["directory"]))
    digest = key.hexdigest()
    marker = os.path.join(CACHE, digest[:2], digest)

    log = os.environ.get("ZIRA_TIDY_LOG")
    shown = os.path.relpath(source, ROOT)
    if os.path.exists(marker) or listed_clean(digest):
        if log:
            with open(log, "a", encoding="utf-8") as out:
                out.write(f"hit {shown} {digest}\n")
        return 0
    status = run_real(args)
    if log:
        with open(log, "a", encoding="utf-8") as out:
            out.write(f"checked {shown} {digest} {'clean' if status == 0 else 'faulty'}\n")
    if status == 0:
        os.makedirs(os.path.dirname(marker), exist_ok=True)
        with open(marker + ".partial", "w", encoding="utf-8") as out:
            out.write(shown + "\n")
        os.replace(marker + ".partial", marker)
    return status

if __name__ == "__main__":
    sys.exit(main())
