#!/usr/bin/env bash
# Compiles every source of app, platform and host for Windows with the mingw-w64 cross compiler,
# syntax only, against this machine's Qt headers: mingw defines _WIN32, so Qt and our code take
# their Windows branches and the win/ files are compiled too. Nothing is linked or run.
# Each file gets the flags its target has in the main build (compile_commands.json); a win/ file,
# which the main build leaves out, borrows those of the nearest source beside it. Files that
# include their generated .moc are left out: the main build's moc output does not fit Windows.
# Each precompiled header of the main build is compiled once for Windows too, and its sources use
# it as there: parsing Qt's headers again for every file took most of the check's time. Sources
# without Windows code of their own are compiled in batches (below).
# VORLIND_JOBS sets how many compilers run at once (default: all cores). Through ccache where it
# is installed, as the main build: a file whose inputs have not changed is not checked again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${VORLIND_BUILD_DIR:-$root/build}")"
jobs="${VORLIND_JOBS:-$(nproc)}"
cxx="${VORLIND_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}"
command -v "$cxx" >/dev/null || { echo "missing $cxx (scripts/deps.sh installs it)" >&2; exit 1; }
[ -f "$build/compile_commands.json" ] || { echo "configure and build $build first" >&2; exit 1; }

# Headers of libraries that live directly in /usr/include: the cross compiler does not search
# there (glibc's headers would hide its own), so only these are offered to it.
shim="$build/check-windows/include"
rm -rf "$shim"
mkdir -p "$shim/openssl"
for h in nlohmann qt6keychain unicode zlib.h zconf.h zip.h zipconf.h; do
  ln -s "/usr/include/$h" "$shim/$h"
done
for f in /usr/include/openssl/* /usr/include/x86_64-linux-gnu/openssl/*; do
  ln -sf "$f" "$shim/openssl/$(basename "$f")"
done

commands="$build/check-windows/commands"
pch_commands="$build/check-windows/pch-commands"
pch_dir="$build/check-windows/pch"
rm -rf "$pch_dir"
python3 - "$root" "$build/compile_commands.json" "$cxx" "$shim" "$pch_dir" "$pch_commands" >"$commands" <<'PY'
import collections, json, os, re, shlex, shutil, subprocess, sys
root, database, cxx, shim, pch_dir, pch_commands = sys.argv[1:]
entries = {}
for e in json.load(open(database)):
    path = os.path.relpath(e["file"], root)
    if path.split(os.sep)[0] in ("app", "platform", "host"):
        args = shlex.split(e["command"]) if "command" in e else e["arguments"]
        # A source compiled into more than one target: the one of its own layer, which has the
        # precompiled header, counts.
        if path not in entries or "-include" in args:
            entries[path] = args
    elif os.path.basename(os.path.dirname(e["file"])) == "unity":
        # A batch of a unity build (cmake/VorlindUnity.cmake): its members, found through the
        # include path, get its flags.
        args = shlex.split(e["command"]) if "command" in e else e["arguments"]
        dirs = [a[2:] for a in args if a.startswith("-I") and len(a) > 2]
        dirs += [args[i + 1] for i, a in enumerate(args[:-1]) if a == "-I"]
        for rel in re.findall(r'^#include "([^"]+)"', open(e["file"], encoding="utf-8").read(), re.M):
            for d in dirs:
                candidate = os.path.join(e.get("directory", ""), d, rel)
                if os.path.exists(candidate):
                    entries.setdefault(os.path.relpath(os.path.realpath(candidate), root), args)
                    break

def pch_of(args):
    # The target's precompiled header as CMake writes it, if the source uses one.
    for i, a in enumerate(args[:-1]):
        if a == "-include" and args[i + 1].endswith("cmake_pch.hxx"):
            return args[i + 1]
    return None

def flags(args):
    # Keeps defines, include paths and language options; drops output, the precompiled header
    # (built by the host compiler) and the source.
    out, i = [], 1
    while i < len(args):
        a = args[i]
        if a in ("-o", "-c", "-include", "-MF", "-MT", "-MQ"):
            i += 1 if a == "-c" else 2
            continue
        if a in ("-isystem", "-I", "-D", "-U", "-iquote", "-idirafter") and i + 1 < len(args):
            out += [a, args[i + 1].replace("/mkspecs/linux-g++", "/mkspecs/win32-g++")]
            i += 2
            continue
        if a.startswith("-") and a not in ("-fPIC", "-Winvalid-pch", "-MD", "-MMD"):
            out.append(a)
        i += 1
    return out

def nearest(path):
    # The entry whose directory shares the longest prefix with the file's.
    parts = os.path.dirname(path).split(os.sep)
    best, length = None, -1
    for other in entries:
        o = os.path.dirname(other).split(os.sep)
        n = 0
        while n < min(len(o), len(parts)) and o[n] == parts[n]:
            n += 1
        if o[0] == parts[0] and n > length:
            best, length = other, n
    return best

sources = subprocess.run(["git", "-C", root, "ls-files", "app", "platform", "host"],
                         capture_output=True, text=True, check=True).stdout.split()
moc = re.compile(r'^\s*#\s*include\s+"[^"]*\.moc"', re.M)
checks = []
for path in sorted(s for s in sources if s.endswith(".cpp")):
    if moc.search(open(os.path.join(root, path), encoding="utf-8").read()):
        continue
    origin = path if path in entries else nearest(path)
    if origin is None:
        continue
    checks.append((path, pch_of(entries[origin]), ["-isystem", shim] + flags(entries[origin])))

# A header compiled for Windows pays off from a few sources up. Targets that share a precompiled
# header in the main build (the layers below the ui reuse the platform's) share it here too: it is
# compiled once, with the flags most of its sources have; GCC checks that it fits each of them.
groups = collections.defaultdict(collections.Counter)
for _, pch, f in checks:
    if pch:
        groups[pch][tuple(f)] += 1
headers = {}
with open(pch_commands, "w") as out:
    for pch, variants in sorted(groups.items()):
        if sum(variants.values()) < 4:
            continue
        f = variants.most_common(1)[0][0]
        folder = os.path.join(pch_dir, str(len(headers)))
        os.makedirs(folder)
        header = os.path.join(folder, "cmake_pch.hxx")
        shutil.copyfile(pch, header)
        headers[pch] = header
        cmd = [cxx] + list(f) + ["-x", "c++-header", header, "-o", header + ".gch"]
        out.write(os.path.relpath(pch, root) + "\t" + shlex.join(cmd) + "\n")
# Every compile pays about two seconds before its first line: loading the precompiled header and
# instantiating the templates its headers use. A source with Windows code of its own (a win/
# file, or one that tests _WIN32, Q_OS_WIN, ...) is compiled alone, exactly as the compiler would
# see it on Windows. The others are compiled in batches of a target's sources, one translation
# unit per batch, which pays that cost once: they still parse every header's Windows branch and
# Qt's Windows types (32-bit long, among others). Sources that define the same name at file scope
# (helpers in anonymous namespaces) go to different batches; a batch that fails anyway is checked
# file by file, so only a file that fails alone fails the check.
windows_code = re.compile(r"_WIN32|Q_OS_WIN|\bWIN32\b|_MSC_VER|__MINGW")
batch_dir = os.path.join(os.path.dirname(pch_dir), "batches")
shutil.rmtree(batch_dir, ignore_errors=True)
os.makedirs(batch_dir)
def command(f, header, source):
    return [cxx, "-fsyntax-only"] + f + (["-include", header] if header else []) + [source]
batches = collections.defaultdict(list)
for path, pch, f in checks:
    header = headers.get(pch)
    text = open(os.path.join(root, path), encoding="utf-8").read()
    if "/win/" in "/" + path or windows_code.search(text):
        print(path + "\t" + shlex.join(command(f, header, os.path.join(root, path))))
    else:
        batches[(header, tuple(f))].append(path)
# Names a source defines at file scope, roughly: unqualified declarations that start a line.
defined = re.compile(r"^(?:struct|class|enum(?:[ \t]+class)?|using)[ \t]+(\w+)"
                     r"|^(?!namespace\b|return\b|#|\s)[\w:<>,*& \t]*?(?<!::)\b(\w+)[ \t]*(?:\(|=|\{|\[|;)",
                     re.M)
def names(path):
    text = open(os.path.join(root, path), encoding="utf-8").read()
    return {a or b for a, b in defined.findall(text)}
size = 10
for (header, f), paths in sorted(batches.items(), key=lambda kv: kv[1]):
    groups = []
    for path in paths:
        own = names(path)
        for members, taken in groups:
            if len(members) < size and not own & taken:
                members.append(path)
                taken |= own
                break
        else:
            groups.append(([path], set(own)))
    for members, _ in groups:
        name = os.path.join(batch_dir, str(len(os.listdir(batch_dir)) // 2))
        with open(name + ".cpp", "w") as unit:
            # Relative, so that ccache finds the batch again from a fresh clone elsewhere.
            unit.writelines('#include "%s"\n' % os.path.relpath(os.path.join(root, m), batch_dir)
                            for m in members)
        with open(name + ".members", "w") as alone:
            for m in members:
                alone.write(m + "\t" + shlex.join(command(list(f), header, os.path.join(root, m))) + "\n")
        print("batch:" + ",".join(members) + "\t" + shlex.join(command(list(f), header, name + ".cpp"))
              + "\t" + name + ".members")
PY

log="$build/check-windows/log"
rm -rf "$log"
mkdir -p "$log"
# One line: a file (path, command) or a batch (label, command, file of its members' lines).
check_one() {
  local path cmd members
  IFS=$'\t' read -r path cmd members <<<"$1"
  local out="$2/${path//\//_}"
  out="${out:0:200}.txt"
  if eval "$VORLIND_CHECK_LAUNCHER $cmd" >"$out" 2>&1; then
    return 0
  fi
  if [ -z "$members" ]; then
    echo "FAILED $path"
    cat "$out"
    return 1
  fi
  local status=0 line
  while IFS= read -r line; do
    check_one "$line" "$2" || status=1
  done <"$members"
  return $status
}
export -f check_one
launcher=""
if command -v ccache >/dev/null; then
  launcher=ccache
  # Paths below the source folder count as relative, so a fresh clone elsewhere finds them too.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,include_file_mtime,include_file_ctime,time_macros}"
fi
export VORLIND_CHECK_LAUNCHER="$launcher"
# VORLIND_CHECK_ONLY: a pattern that picks some of the files, for a quick check of one change.
if [ -n "${VORLIND_CHECK_ONLY:-}" ]; then
  grep -E "$VORLIND_CHECK_ONLY" "$commands" >"$commands.only" || true
  mv "$commands.only" "$commands"
fi
count="$(cut -f1 "$commands" | sed 's/^batch://' | tr ',' '\n' | wc -l)"
cd "$build"
if ! tr '\n' '\0' <"$pch_commands" | xargs -0 -P "$jobs" -I{} bash -c 'check_one "$1" "$2"' _ {} "$log"; then
  echo "Windows syntax check failed: a precompiled header does not compile" >&2
  exit 1
fi
if tr '\n' '\0' <"$commands" | xargs -0 -P "$jobs" -I{} bash -c 'check_one "$1" "$2"' _ {} "$log"; then
  echo "Windows syntax check: $count files compile"
else
  echo "Windows syntax check failed" >&2
  exit 1
fi
