#!/usr/bin/env bash
# Fault injection against the real tarvok-cli: faults.sh CLI CASE[.tvk2]
# Each case provokes one machine fault or hostile input and checks what must hold every time:
# a non-zero exit, a message naming the file and the cause, no partial output, no temporary
# file, and every source intact unless its output is complete and correct. A case whose tool
# (unshare, mount, strace, setarch, python3) is missing exits 77, which ctest reports as
# skipped.
# CASE.tvk2 runs the same case on Tarvok 2: files are encrypted with --format 2 and the
# archives to decrypt are Tarvok 2 files; otherwise the 1.0 format is used.
set -u
# LeakSanitizer cannot run under ptrace; the other tests look for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
CLI=$(realpath "$1")
CASE=$2
FORMAT=1
[ "${CASE%.tvk2}" = "$CASE" ] || FORMAT=2
FAILS=0
W=$(mktemp -d /tmp/tarvok-faults.XXXXXX)
trap 'chattr -R -i "$W" 2>/dev/null; rm -rf "$W"' EXIT
PW=$W/password
echo secret >"$PW"
WRONG_PW=$W/wrong-password
echo secrets >"$WRONG_PW"
D=$W/work      # where the files under test live
REF=$W/ref     # pristine copies to compare against
mkdir -p "$D" "$REF"

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAIL [$CASE]: $*"; FAILS=$((FAILS + 1)); }
finish() {
    if [ "$FAILS" -ne 0 ]; then
        echo "--- stdout"; cat "$W/out" 2>/dev/null
        echo "--- stderr"; cat "$W/err" 2>/dev/null
        exit 1
    fi
    echo "PASS [$CASE]"; exit 0
}

# Runs tarvok-cli (or a wrapper given before --) with a timeout; RC, $W/out, $W/err.
cli() {
    timeout 120 "$@" >"$W/out" 2>"$W/err"
    RC=$?
}

make_file() { # name size-in-KiB
    head -c "$(($2 * 1024))" /dev/urandom >"$D/$1"
    cp "$D/$1" "$REF/$1"
}

# The arguments that start an encryption in the case's format.
ENCRYPT=(encrypt --format "$FORMAT")

# Whether a file is an archive of the given format, by its first bytes.
is_format() { # file format
    local magic
    magic=$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')
    case "$2" in
    1) [ "${magic:0:8}" = 504b0304 ] ;;
    2) [ "$magic" = 8954564b0d0a1a0a ] ;;
    *) return 1 ;;
    esac
}

# The archive an encryption writes for name.bin: the 1.0 format names it after the name less
# its last four characters (name.tvk), Tarvok 2 after the whole name (name.bin.tvk).
archive_of() { # format name.bin
    if [ "$1" = 1 ]; then echo "${2%????}.tvk"; else echo "$2.tvk"; fi
}
# The archive the case's encryption writes for name.bin.
ENCRYPTED_SUFFIX=$([ "$FORMAT" = 1 ] && echo tvk || echo bin.tvk)

# Encrypts $D/name.bin in the given format, leaves it as $D/name.tvk (the name inside decides
# what it decrypts to) and copies it to $REF.
seal() { # format name.bin
    local archive=$D/${2%.*}.tvk made
    made=$D/$(archive_of "$1" "$2")
    "$CLI" encrypt -q --format "$1" --password-file "$PW" "$D/$2" >/dev/null 2>&1 &&
        is_format "$made" "$1" || fail "cannot prepare $2 in format $1"
    [ "$made" = "$archive" ] || mv "$made" "$archive"
    cp "$archive" "$REF/"
}

# A new file's archive: leaves name.tvk in $D and the plain copy in $REF, in format 1 or 2
# (make_archive: in the case's format).
make_archive1() { # name.bin size-in-KiB
    make_file "$1" "$2"
    seal 1 "$1"
    rm -f "$D/$1"
}
make_archive2() { # name.bin size-in-KiB
    make_file "$1" "$2"
    seal 2 "$1"
    rm -f "$D/$1"
}
make_archive() { # name.bin size-in-KiB
    "make_archive$FORMAT" "$@"
}

expect_failure() { # file-name cause
    if [ "$RC" -eq 0 ] || [ "$RC" -eq 124 ]; then
        fail "exit status $RC, wanted a failure"
    fi
    expect_message "$1" "$2"
}

expect_message() { # file-name cause
    grep -qF -- "$1" "$W/err" "$W/out" || fail "no message names $1"
    grep -qF -- "$2" "$W/err" "$W/out" || fail "no message gives the cause \"$2\""
}

expect_no_leftovers() { # folder...
    local left
    left=$(find "$@" -maxdepth 1 \( -name '.tarvok-*' -o -name '*##TMP#*' \) 2>/dev/null)
    [ -z "$left" ] || fail "temporary files left: $left"
}

expect_intact() { # name: $D/name equals $REF/name
    cmp -s "$D/$1" "$REF/$1" || fail "$1 is not intact"
}

expect_only() { # folder names...: the folder holds exactly these entries
    local want have
    want=$(printf '%s\n' "${@:2}" | sort)
    have=$(ls -A "$1" | sort)
    [ "$want" = "$have" ] || fail "$1 holds [$(echo $have)], wanted [$(echo $want)]"
}

# Whether a .tvk decrypts to the reference bytes of name (checked in a scratch folder).
decrypts_to() { # archive name
    local c=$W/check
    rm -rf "$c"; mkdir -p "$c"
    cp "$1" "$c/x.tvk"
    "$CLI" decrypt -q --password-file "$PW" "$c/x.tvk" >/dev/null 2>&1 &&
        cmp -s "$c/[Decrypted]$2" "$REF/$2"
}

# Root writes everywhere: a case about permissions runs the program as nobody, in a work
# folder nobody may write to.
as_nobody() {
    command -v setpriv >/dev/null || skip "setpriv is not installed"
    [ "$(id -u)" = 0 ] || skip "needs root to run the program as another user"
    AS_NOBODY=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chmod 755 "$W"
    chmod 777 "$D"
    "${AS_NOBODY[@]}" "$CLI" --version >/dev/null 2>&1 || skip "nobody cannot run $CLI from here"
}

need_strace() {
    command -v strace >/dev/null || skip "strace is not installed"
    strace -f -o /dev/null -e inject=fsync:error=EIO true 2>/dev/null ||
        skip "strace cannot trace here (ptrace refused)"
}

need_namespace() {
    command -v unshare >/dev/null || skip "unshare is not installed"
    unshare -m sh -c "mount -t tmpfs -o size=64k tmpfs '$W/ref'" 2>/dev/null ||
        skip "cannot mount in a private mount namespace (needs root and unshare -m)"
}

# Runs a command with a 1 MiB tmpfs on $W/dest that lives only in a private mount namespace,
# so the outcome is recorded from inside it: RC, $W/out, $W/err, and in $W/listing what the
# tmpfs holds afterwards.
on_small_disk() { # command...
    mkdir -p "$W/dest"
    rm -f "$W/rc"
    unshare -m bash -c '
        mount -t tmpfs -o size=1m tmpfs "$1" || exit
        timeout 120 "${@:3}" >"$2/out" 2>"$2/err"
        echo $? >"$2/rc"
        ls -A "$1" >"$2/listing"' _ "$W/dest" "$W" "$@"
    [ -f "$W/rc" ] || skip "cannot mount a tmpfs"
    RC=$(cat "$W/rc")
}

expect_nothing_on_disk() { # source cause: after on_small_disk
    expect_failure "$1" "$2"
    [ ! -s "$W/listing" ] || fail "the full disk holds [$(cat "$W/listing")] after $1"
    expect_intact "$1"
}

# --- Runs stopped at every step (kill9, interrupt). A stopped run starts from files put in
# place by a reset function and is judged by a check function given the point it stopped at.

# The syscalls a run is stopped at: those that write, flush, rename, delete or open.
STEP_CALLS="write fsync syncfs rename renameat2 linkat unlink unlinkat openat close ftruncate"

# strace stops a run at the k-th call of a syscall, so the runs that count calls must make
# the same calls each time. With address space layout randomisation the sanitizers' own
# mappings vary (now and then one mmap more), which moves a key derivation's mmap; these runs
# are made without it.
SAME_LAYOUT=(setarch -R)

need_same_layout() {
    "${SAME_LAYOUT[@]}" true 2>/dev/null || skip "setarch cannot turn address randomisation off"
}

# Runs tarvok-cli once under strace; $W/trace records the calls a run can be stopped at.
trace_run() { # args...
    "${SAME_LAYOUT[@]}" strace -f -o "$W/trace" \
        -e trace=write,fsync,fdatasync,rename,renameat,renameat2,linkat,unlink,unlinkat,openat,close,ftruncate,mmap,munmap \
        "$CLI" "$@" >/dev/null 2>&1
}

# The points of the traced run to stop at, "syscall k" a line: every call of each syscall
# when there are few, else about $SPREAD (12 unless set) spread over the run and its end.
step_points() { # syscalls...
    local sc calls step k spread=${SPREAD:-12}
    for sc in "$@"; do
        calls=$(grep -cE "^[0-9]+ +$sc\(" "$W/trace")
        [ "$calls" -gt 0 ] || continue
        step=$((calls > spread ? calls / spread : 1))
        for k in $(seq 1 "$step" "$calls") "$calls"; do echo "$sc $k"; done
    done
}

# A trace with each call that another thread's call interrupted ("<unfinished ...>", later
# "<... name resumed>") put back together on one line, where it ended.
joined_trace() { # file
    awk '
        / <unfinished \.\.\.>$/ { line = $0; sub(/ <unfinished \.\.\.>$/, "", line); pending[$1] = line; next }
        $2 == "<..." && ($1 in pending) {
            rest = $0; sub(/^[0-9]+ +<\.\.\. [a-z0-9_]+ resumed> ?/, "", rest)
            print pending[$1] rest; delete pending[$1]; next
        }
        { print }' "$1"
}

# The start and the end of each Tarvok 2 key derivation in the traced run: the mmap of its
# memory (libsodium asks for it populated; nothing else in the run does) and the munmap that
# frees it. strace counts calls per thread, and derivations run on the main one.
derivation_points() {
    awk -v main="$(head -n 1 "$W/trace" | cut -d' ' -f1)" '
        $1 != main { next }
        $2 ~ /^mmap\(/ { ++mmaps; if (/MAP_POPULATE/) { print "mmap " mmaps; memory[$NF] = 1 } }
        $2 ~ /^munmap\(/ { ++munmaps; split($2, f, /[(,]/); if (f[2] in memory) print "munmap " munmaps }
    ' <(joined_trace "$W/trace")
}

# Whether the run traced in $W/stopped got the signal at a key derivation's mmap or munmap:
# the last of them on the main thread before the signal's delivery (or the kill) is the
# derivation's. (Another thread's own mappings, its stack or allocator, do not count.)
stopped_in_derivation() { # signal
    awk -v signal="SIG$1" -v main="$(head -n 1 "$W/stopped" | cut -d' ' -f1)" '
        $1 == main && / mmap\(.*MAP_POPULATE.*= 0x/ { memory[$NF] = 1 }
        $1 == main && / (mmap|munmap)\(/ { last = $0 }
        index($0, "--- " signal " ") || index($0, "killed by " signal) {
            split(last, f, /[(,]/)
            found = last ~ /MAP_POPULATE/ || (last ~ / munmap\(/ && (f[2] in memory))
            exit
        }
        END { exit !found }' <(joined_trace "$W/stopped")
}

# Stops tarvok-cli ARGS with the signal at every point of a run without faults: step_points
# of the syscalls, and derivation_points. Before each run reset puts the files in place; after
# it check judges them. A run the signal reached must end with status 128 + its number.
# Sets RUNS, STOPS (runs the signal reached) and DERIVATION_STOPS.
stop_at_every_step() { # signal reset check syscalls args...
    local signal=$1 reset=$2 check=$3 calls=$4 point sc k status traced
    local wanted=$((128 + $(kill -l "$signal")))
    shift 4
    "$reset"
    trace_run "$@" || fail "the run without faults failed: $*"
    "$check" "$1 without a stop"
    local -a points
    mapfile -t points < <(step_points $calls; derivation_points)
    RUNS=${RUNS:-0} STOPS=${STOPS:-0} DERIVATION_STOPS=${DERIVATION_STOPS:-0}
    for point in "${points[@]}"; do
        read -r sc k <<<"$point"
        # Where the stop landed is looked up only for a derivation's calls.
        traced=$sc
        case "$sc" in mmap | munmap) traced=mmap,munmap ;; esac
        "$reset"
        timeout 120 "${SAME_LAYOUT[@]}" strace -f -o "$W/stopped" -e trace="$traced" \
            -e "inject=$sc:signal=$signal:when=$k" \
            "$CLI" "$@" >"$W/out" 2>"$W/err"
        status=$?
        RUNS=$((RUNS + 1))
        if [ "$status" = "$wanted" ]; then
            STOPS=$((STOPS + 1))
        elif [ "$status" != 0 ]; then
            fail "$1 stopped by SIG$signal at $sc #$k: exit status $status, wanted $wanted"
        fi
        if [ "$sc" = mmap ] || [ "$sc" = munmap ]; then
            if [ "$status" = "$wanted" ] && stopped_in_derivation "$signal"; then
                DERIVATION_STOPS=$((DERIVATION_STOPS + 1))
            else
                fail "$1 stopped by SIG$signal at $sc #$k: not in a key derivation"
            fi
        fi
        "$check" "$1 stopped by SIG$signal at $sc #$k"
    done
}

# The files of a run over several sources: a.bin (many chunks in either format), b.bin (empty)
# and c.bin (40 KiB), with their archives in the given format (the case's by default); all in
# $REF.
RUN_NAMES="a b c"
make_run_files() { # [format]
    make_file a.bin 2500
    make_file b.bin 0
    make_file c.bin 40
    seal_together "${1:-$FORMAT}" $RUN_NAMES
}

# The archives of several files made by one run, in Tarvok 2 under one key: a run decrypting
# them derives it once, for its first file, before any other thread of the run exists. The
# stops aimed at a derivation count the main thread's k-th mapping; a later derivation would
# come after threads whose allocations (the sanitizer's allocator maps memory for whichever
# thread needs it first) move that count from run to run.
seal_together() { # format name...
    local format=$1 n
    shift
    local -a plain=()
    for n in "$@"; do plain+=("$D/$n.bin"); done
    "$CLI" encrypt -q --format "$format" --password-file "$PW" "${plain[@]}" >/dev/null 2>&1 ||
        fail "cannot prepare the run's files in format $format"
    for n in "$@"; do
        local made=$D/$(archive_of "$format" "$n.bin") archive=$D/$n.tvk
        is_format "$made" "$format" || fail "cannot prepare $n.bin in format $format"
        [ "$made" = "$archive" ] || mv "$made" "$archive"
        cp "$archive" "$REF/"
    done
}

run_files() { # extension: the run's files in $D
    local n
    for n in $RUN_NAMES; do echo "$D/$n.$1"; done
}

sources_in_place() {
    rm -rf "$D"; mkdir -p "$D"
    local n
    for n in $RUN_NAMES; do cp "$REF/$n.bin" "$D/"; done
}

# After an upgrade run: each archive the 1.0 file it was, or a complete Tarvok 2 file of the
# same content; never neither.
upgraded_or_kept() { # point
    local n
    for n in $RUN_NAMES; do
        cmp -s "$D/$n.tvk" "$REF/$n.tvk" && continue
        is_format "$D/$n.tvk" 2 && decrypts_to "$D/$n.tvk" "$n.bin" ||
            fail "$1: $n.tvk is neither its 1.0 archive nor its upgrade"
    done
}

archives_in_place() {
    rm -rf "$D"; mkdir -p "$D"
    local n
    for n in $RUN_NAMES; do cp "$REF/$n.tvk" "$D/"; done
}

# After an encryption run: each source intact, or its archive complete and correct in the
# case's format; nothing else, not even a temporary (an output has no name until it is
# complete, so a killed run leaves none).
encrypted_or_kept() { # point
    local n kept
    for n in $RUN_NAMES; do
        kept=0
        if [ -e "$D/$n.bin" ]; then
            cmp -s "$D/$n.bin" "$REF/$n.bin" || fail "$1: $n.bin damaged"
            kept=1
        fi
        if [ -e "$D/$n.$ENCRYPTED_SUFFIX" ]; then
            is_format "$D/$n.$ENCRYPTED_SUFFIX" "$FORMAT" &&
                decrypts_to "$D/$n.$ENCRYPTED_SUFFIX" "$n.bin" ||
                fail "$1: $n.$ENCRYPTED_SUFFIX incomplete or wrong"
            kept=1
        fi
        [ "$kept" = 1 ] || fail "$1: $n lost"
    done
    only_run_files "$1" "[abc]\\.(bin|$ENCRYPTED_SUFFIX)"
}

# After a killed encryption run, as encrypted_or_kept; then the same run, given the sources
# left and no --overwrite, finishes the job: each source gone, each archive the killed run
# completed kept byte for byte (it holds its source: checked, not written again), each other
# archive complete and correct, nothing else.
encrypted_then_finished() { # point
    encrypted_or_kept "$1"
    local n archive
    local -a left=()
    for n in $RUN_NAMES; do
        archive=$D/$n.$ENCRYPTED_SUFFIX
        rm -f "$W/before.$n"
        [ ! -e "$archive" ] || cp "$archive" "$W/before.$n"
        [ ! -e "$D/$n.bin" ] || left+=("$D/$n.bin")
        # Both there: the second run must take the archive as it is.
        [ ! -e "$archive" ] || [ ! -e "$D/$n.bin" ] || ARCHIVES_TAKEN=$((${ARCHIVES_TAKEN:-0} + 1))
    done
    [ "${#left[@]}" -gt 0 ] || return 0
    cli "$CLI" "${ENCRYPT[@]}" --delete-source --password-file "$PW" "${left[@]}"
    [ "$RC" = 0 ] || fail "$1, then run again: exit status $RC"
    for n in $RUN_NAMES; do
        archive=$D/$n.$ENCRYPTED_SUFFIX
        [ ! -e "$D/$n.bin" ] || fail "$1, then run again: $n.bin kept"
        if [ -e "$W/before.$n" ]; then
            cmp -s "$W/before.$n" "$archive" || fail "$1, then run again: $n's archive rewritten"
        else
            is_format "$archive" "$FORMAT" && decrypts_to "$archive" "$n.bin" ||
                fail "$1, then run again: $n.$ENCRYPTED_SUFFIX incomplete or wrong"
        fi
    done
    only_run_files "$1, then run again" "[abc]\\.$ENCRYPTED_SUFFIX"
}

# After a decryption run: each archive intact, or its output complete and correct; nothing
# else.
decrypted_or_kept() { # point
    local n kept
    for n in $RUN_NAMES; do
        kept=0
        if [ -e "$D/$n.tvk" ]; then
            cmp -s "$D/$n.tvk" "$REF/$n.tvk" || fail "$1: $n.tvk damaged"
            kept=1
        fi
        if [ -e "$D/[Decrypted]$n.bin" ]; then
            cmp -s "$D/[Decrypted]$n.bin" "$REF/$n.bin" ||
                fail "$1: [Decrypted]$n.bin incomplete or wrong"
            kept=1
        fi
        [ "$kept" = 1 ] || fail "$1: $n lost"
    done
    only_run_files "$1" '(\[Decrypted\][abc]\.bin|[abc]\.tvk)'
}

only_run_files() { # point pattern
    local other
    other=$(ls -A "$D" | grep -vE "^$2\$")
    [ -z "$other" ] || fail "$1: unexpected entries $other"
}

# The same fault once while encrypting and once while decrypting, with --delete-source, so a
# source deleted too early would show.
strace_fault() { # inject-expression cause
    need_strace
    make_file "plain.bin" 3000
    cli strace -f -o /dev/null -e "inject=$1" "$CLI" "${ENCRYPT[@]}" --delete-source --password-file "$PW" "$D/plain.bin"
    expect_failure "plain.bin" "$2"
    expect_intact plain.bin
    expect_only "$D" plain.bin
    rm -f "$D/plain.bin"

    make_archive "sealed.bin" 3000
    cli strace -f -o /dev/null -e "inject=$1" "$CLI" decrypt --delete-source --password-file "$PW" "$D/sealed.tvk"
    expect_failure "sealed" "$2"
    expect_intact sealed.tvk
    expect_only "$D" sealed.tvk
}

# How long each read of a source is held where a case needs time to act mid-file: the 1.0
# format reads 1 MiB at a time, Tarvok 2 (from the fault tests' tarvok-cli) a 64 KiB chunk.
READ_DELAY_US=$([ "$FORMAT" = 1 ] && echo 400000 || echo 25000)

case "${CASE%.tvk2}" in
fsync_eio)
    # The one flush of the group fails: no source goes, each says so, and each output stays
    # complete beside it.
    need_strace
    make_file "plain.bin" 3000
    cli strace -f -o /dev/null -e "inject=syncfs,fsync,fdatasync:error=EIO" "$CLI" "${ENCRYPT[@]}" --delete-source --password-file "$PW" "$D/plain.bin"
    expect_failure "plain.bin" "has not been deleted: its output could not be flushed to disk (Input/output error)"
    expect_intact plain.bin
    decrypts_to "$D/plain.$ENCRYPTED_SUFFIX" plain.bin || fail "plain.bin's archive does not hold it"
    expect_no_leftovers "$D"
    ;;
rename_exdev)
    # The output cannot be put in place (linked from its nameless file, or renamed from its
    # hidden name).
    strace_fault "linkat,rename,renameat,renameat2:error=EXDEV" "Invalid cross-device link"
    ;;
rename_eacces)
    strace_fault "linkat,rename,renameat,renameat2:error=EACCES" "Permission denied"
    ;;

disk_full)
    # Encrypting fills the disk while writing. Decrypting knows the output's size up front and
    # refuses it before writing; when the free space cannot be known (statfs fails) it fills
    # the disk while writing, on the write-behind thread for the larger file.
    need_namespace
    need_strace
    make_file big.bin 4000
    make_archive sealed.bin 4000
    make_archive large.bin 5000
    on_small_disk "$CLI" "${ENCRYPT[@]}" --delete-source --password-file "$PW" --dest "$W/dest" "$D/big.bin"
    expect_nothing_on_disk big.bin "No space left on device"
    on_small_disk "$CLI" decrypt --delete-source --password-file "$PW" --dest "$W/dest" "$D/sealed.tvk"
    expect_nothing_on_disk sealed.tvk "needs 4096000 bytes but the destination has only"
    for name in sealed large; do
        on_small_disk strace -f -o /dev/null -e inject=statfs,fstatfs:error=EIO \
            "$CLI" decrypt --delete-source --password-file "$PW" --dest "$W/dest" "$D/$name.tvk"
        expect_nothing_on_disk $name.tvk "No space left on device"
    done
    expect_only "$D" big.bin sealed.tvk large.tvk
    ;;

readonly_output)
    need_namespace
    make_file "plain.bin" 100
    make_archive "sealed.bin" 100
    mkdir -p "$W/dest"
    for job in "plain.bin ${ENCRYPT[*]}" "sealed.tvk decrypt"; do
        set -- $job
        unshare -m bash -c '
            mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" || exit 99
            timeout 120 "$2" "${@:6}" --delete-source --password-file "$3" --dest "$1" "$4" >"$5/out" 2>"$5/err"
            echo $? >"$5/rc"' _ "$W/dest" "$CLI" "$PW" "$D/$1" "$W" "${@:2}"
        RC=$(cat "$W/rc")
        [ "$RC" != 99 ] || skip "cannot make a read-only bind mount"
        expect_failure "$1" "Read-only file system"
        expect_intact "$1"
    done
    expect_only "$W/dest"
    expect_only "$D" plain.bin sealed.tvk
    ;;

unreadable_source)
    need_strace
    make_file "plain.bin" 3000
    for fault in "read,pread64,readv,preadv:error=EIO" "openat:error=EACCES"; do
        # The file is opened by its name within its folder's descriptor: -P matches that name.
        cli strace -f -o /dev/null -P "$D/plain.bin" -P plain.bin -e "inject=$fault" "$CLI" "${ENCRYPT[@]}" --delete-source --password-file "$PW" "$D/plain.bin"
        expect_failure "plain.bin" "cannot be read"
        expect_intact plain.bin
        expect_only "$D" plain.bin
    done
    # The archive fails from its k-th read on: the format test, the header, the first chunk
    # (which holds the name), a later one.
    make_archive "sealed.bin" 3000
    for k in 1 2 3 4; do
        cli strace -f -o /dev/null -P "$D/sealed.tvk" -e "inject=read,pread64,readv,preadv:error=EIO:when=$k+" "$CLI" decrypt --delete-source --password-file "$PW" "$D/sealed.tvk"
        expect_failure "sealed.tvk" "Input/output error"
        expect_intact sealed.tvk
        expect_only "$D" plain.bin sealed.tvk
    done
    ;;

unreadable_paths)
    # Root reads everything, so this runs as nobody: a file without read permission and one in a
    # folder that may not be searched are refused as unreadable (not as read-only or missing),
    # the others are processed, and the summary counts every path that was not.
    as_nobody
    make_file good.bin 1
    make_file secret.bin 1
    chmod 000 "$D/secret.bin"
    mkdir -m 700 "$D/closed"
    echo inside >"$D/closed/inner.bin"
    cli "${AS_NOBODY[@]}" "$CLI" "${ENCRYPT[@]}" --password-file "$PW" "$D/good.bin" "$D/secret.bin" "$D/closed/inner.bin"
    expect_failure "secret.bin: not added: cannot be read: Permission denied" "2 of 3 files not encrypted"
    expect_message "inner.bin: not added: cannot be read: Permission denied" "2 of 3 files not encrypted"
    chmod 600 "$D/secret.bin"
    expect_intact secret.bin
    decrypts_to "$D/$(archive_of "$FORMAT" good.bin)" good.bin || fail "good.bin was not encrypted"
    expect_only "$D" good.bin secret.bin closed "$(archive_of "$FORMAT" good.bin)"

    # Found by a walk, such a file is told as a named one is: its mode has no write bit either,
    # but it is unreadable before it is read-only.
    mkdir -m 777 "$D/tree" "$REF/tree"
    make_file tree/good.bin 1
    make_file tree/secret.bin 1
    chmod 000 "$D/tree/secret.bin"
    cli "${AS_NOBODY[@]}" "$CLI" "${ENCRYPT[@]}" --password-file "$PW" -r "$D/tree"
    expect_failure "tree/secret.bin: not added: cannot be read: Permission denied" "1 of 2 files not encrypted"
    ! grep -qF "read-only" "$W/err" || fail "the unreadable file is called read-only: $(cat "$W/err")"
    chmod 600 "$D/tree/secret.bin"
    expect_intact tree/secret.bin
    ;;

readonly_folders)
    # A folder of a walked tree where nothing may be written fails its own files alone, each with
    # a line that names the folder; the files before and after it are done. Its archives cannot
    # be made beside their sources, or, with a destination, their sources cannot be deleted.
    as_nobody
    mkdir -p "$D/A/ro" "$D/A/z"
    for f in a.bin ro/r.bin z/z.bin; do
        make_file "${f#*/}" 3
        mv "$D/${f#*/}" "$D/A/$f"
    done
    chmod -R a+rwX "$D/A"
    chmod 555 "$D/A/ro"
    r_intact() { cmp -s "$D/A/ro/r.bin" "$REF/r.bin" || fail "r.bin is not intact"; }
    cli "${AS_NOBODY[@]}" "$CLI" "${ENCRYPT[@]}" -r --delete-source --password-file "$PW" "$D/A"
    [ "$RC" = 1 ] || fail "exit status $RC, wanted 1"
    expect_message "A/ro/r.bin has not been encrypted: cannot write in $D/A/ro" "Permission denied"
    expect_message "1 of 3 files not encrypted" "1 of 3"
    expect_only "$D/A/ro" r.bin
    r_intact
    expect_only "$D/A" "$(archive_of "$FORMAT" a.bin)" ro z
    decrypts_to "$D/A/z/$(archive_of "$FORMAT" z.bin)" z.bin || fail "z.bin was not encrypted"

    mkdir -m 777 "$W/dest"
    cli "${AS_NOBODY[@]}" "$CLI" "${ENCRYPT[@]}" -r --delete-source --password-file "$PW" --dest "$W/dest" "$D/A/ro"
    [ "$RC" = 1 ] || fail "exit status $RC, wanted 1"
    expect_message "A/ro/r.bin has not been deleted: cannot delete in $D/A/ro" "Permission denied"
    r_intact
    decrypts_to "$W/dest/ro/$(archive_of "$FORMAT" r.bin)" r.bin || fail "r.bin was not encrypted"
    expect_no_leftovers "$D/A/ro" "$W/dest/ro"

    # An archive in such a folder cannot be decrypted beside itself; the one elsewhere can.
    cp "$W/dest/ro/$(archive_of "$FORMAT" r.bin)" "$D/A/ro/r.tvk"
    cli "${AS_NOBODY[@]}" "$CLI" decrypt --password-file "$PW" "$D/A/ro/r.tvk" "$W/dest/ro/$(archive_of "$FORMAT" r.bin)"
    [ "$RC" = 1 ] || fail "exit status $RC, wanted 1"
    expect_message "A/ro/r.tvk has not been decrypted: cannot write in $D/A/ro" "Permission denied"
    cmp -s "$W/dest/ro/[Decrypted]r.bin" "$REF/r.bin" || fail "the other archive was not decrypted"
    expect_only "$D/A/ro" r.bin r.tvk
    ;;

source_changes)
    # Each read of the source is slowed so that another process acts in the middle of the run.
    need_strace
    slow_encrypt() { # name action
        strace -f -o /dev/null -P "$D/$1" -e inject=read:delay_enter=$READ_DELAY_US \
            "$CLI" "${ENCRYPT[@]}" --delete-source --password-file "$PW" "$D/$1" >"$W/out" 2>"$W/err" &
        local pid=$! tries=0
        # Acts once the source is open and being read (the log line comes between the two),
        # however long the start takes on a busy machine.
        until grep -qF "Encrypting $D/$1" "$W/out" 2>/dev/null || ! kill -0 "$pid" 2>/dev/null; do
            tries=$((tries + 1))
            [ "$tries" -lt 6000 ] || break
            sleep 0.01
        done
        eval "$2"
        wait "$pid"
        RC=$?
    }
    make_file "grows.bin" 6000
    slow_encrypt grows.bin 'head -c 5000 /dev/urandom >>"$D/grows.bin"; cat "$D/grows.bin" >"$REF/grows.bin"'
    expect_failure "grows.bin" "changed while it was being encrypted"
    expect_intact grows.bin
    expect_only "$D" grows.bin
    rm -f "$D/grows.bin"

    # Gone or replaced: the archive holds the bytes that were read, and nothing is deleted
    # that was not read.
    make_file "vanishes.bin" 6000
    slow_encrypt vanishes.bin 'rm "$D/vanishes.bin"'
    expect_message "vanishes.bin" "changed while it was being encrypted"
    decrypts_to "$D/vanishes.$ENCRYPTED_SUFFIX" vanishes.bin ||
        fail "vanishes.bin's archive does not hold the source"
    expect_only "$D" "vanishes.$ENCRYPTED_SUFFIX"
    rm -f "$D/vanishes.$ENCRYPTED_SUFFIX"

    make_file "relinked.bin" 6000
    echo "another file" >"$W/other"
    slow_encrypt relinked.bin 'rm "$D/relinked.bin"; ln -s "$W/other" "$D/relinked.bin"'
    expect_message "relinked.bin" "changed while it was being encrypted"
    decrypts_to "$D/relinked.$ENCRYPTED_SUFFIX" relinked.bin ||
        fail "relinked.bin's archive does not hold the source"
    [ -L "$D/relinked.bin" ] || fail "the symlink put in the source's place was deleted"
    [ "$(cat "$W/other")" = "another file" ] || fail "the symlink's target was changed"
    expect_only "$D" relinked.bin "relinked.$ENCRYPTED_SUFFIX"
    ;;

source_replaced_status)
    # A source that could not be deleted as asked is a file that did not end as asked: the
    # exit status must say so, as it does for every other failure.
    need_strace
    make_file "relinked.bin" 3000
    strace -f -o /dev/null -P "$D/relinked.bin" -e inject=read:delay_enter=$READ_DELAY_US \
        "$CLI" "${ENCRYPT[@]}" --delete-source --password-file "$PW" "$D/relinked.bin" >"$W/out" 2>"$W/err" &
    sleep 0.5
    mv "$D/relinked.bin" "$W/moved.bin"
    cp "$W/moved.bin" "$D/relinked.bin"
    wait $!
    RC=$?
    expect_failure "relinked.bin" "has not been deleted"
    expect_intact relinked.bin
    expect_only "$D" relinked.bin "relinked.$ENCRYPTED_SUFFIX"
    ;;

kill9)
    # Kills the run at the k-th call of each syscall that writes, flushes (the group flush
    # included, so also between the flush and the deletions), renames, deletes or opens, for
    # many k, and at the start and the end of each key derivation, while encrypting and while
    # decrypting with --delete-source. After every kill each file must be there as
    # its intact source or as a complete, correct output, and nothing else is left: the output
    # being written has no name yet, so it goes with the process. After a killed encryption the
    # same command, run again without --overwrite, must finish the job.
    need_strace
    need_same_layout
    make_run_files
    stop_at_every_step KILL sources_in_place encrypted_then_finished "$STEP_CALLS" \
        "${ENCRYPT[@]}" --delete-source --password-file "$PW" $(run_files bin)
    stop_at_every_step KILL archives_in_place decrypted_or_kept "$STEP_CALLS" \
        decrypt --delete-source --password-file "$PW" $(run_files tvk)
    echo "kill9: $RUNS runs, $STOPS killed by SIGKILL ($DERIVATION_STOPS in a key derivation)," \
        "${ARCHIVES_TAKEN:-0} archives left beside their sources taken by a second run," \
        "nothing lost: $([ "$FAILS" = 0 ] && echo yes || echo NO)"
    [ "$STOPS" -gt 10 ] || fail "only $STOPS runs were killed: the injection did not reach the run"
    [ "${ARCHIVES_TAKEN:-0}" -gt 0 ] ||
        fail "no kill left an archive beside its source: the second run was never put to the test"
    # One derivation encrypting, one decrypting: its start and its end each.
    [ "$FORMAT" = 1 ] || [ "$DERIVATION_STOPS" -ge 4 ] ||
        fail "only $DERIVATION_STOPS runs were killed in a key derivation, wanted 4"
    rm -rf "$D"; mkdir -p "$D"
    ;;

interrupt)
    # SIGINT, SIGTERM or SIGHUP at writes spread over the run (log lines and outputs) and at
    # the start and the end of each key derivation, while encrypting and while decrypting with
    # --delete-source: status 128 + the signal's number, no temporary file or partial output
    # left, and the file in hand kept.
    need_strace
    need_same_layout
    make_run_files
    without_leftovers() { # check point
        "$1" "$2"
        expect_no_leftovers "$D"
    }
    kept_encrypting() { without_leftovers encrypted_or_kept "$1"; }
    kept_decrypting() { without_leftovers decrypted_or_kept "$1"; }
    # The three signals share one handler: fewer writes each than kill9 stops at.
    SPREAD=6
    for signal in INT TERM HUP; do
        RUNS=0 STOPS=0 DERIVATION_STOPS=0
        stop_at_every_step "$signal" sources_in_place kept_encrypting write \
            "${ENCRYPT[@]}" --delete-source --password-file "$PW" $(run_files bin)
        stop_at_every_step "$signal" archives_in_place kept_decrypting write \
            decrypt --delete-source --password-file "$PW" $(run_files tvk)
        echo "interrupt: SIG$signal: $RUNS runs, $STOPS stopped ($DERIVATION_STOPS in a key derivation)"
        [ "$STOPS" -gt 5 ] || fail "only $STOPS runs were stopped by SIG$signal"
        [ "$FORMAT" = 1 ] || [ "$DERIVATION_STOPS" -ge 4 ] ||
            fail "only $DERIVATION_STOPS runs were stopped by SIG$signal in a key derivation, wanted 4"
    done
    rm -rf "$D"; mkdir -p "$D"
    ;;

kdf_memory)
    # The system refuses the Tarvok 2 key derivation its memory: the file fails with a message
    # that says so, its source stays (even with --delete-source) and nothing is written. The
    # derivation's mmap is found in a run without faults with the same arguments.
    need_strace
    need_same_layout
    make_file plain.bin 300
    make_archive sealed.bin 300
    mkdir -p "$W/dest"
    for job in "plain.bin ${ENCRYPT[*]}" "sealed.tvk decrypt"; do
        set -- $job
        trace_run "${@:2}" --delete-source --password-file "$PW" --dest "$W/dest" "$D/$1" ||
            fail "the run without faults failed: $job"
        rm -f "$W/dest"/*
        cp "$REF/$1" "$D/"
        read -r _ k < <(derivation_points)
        [ -n "$k" ] || { fail "no key derivation in the run: $job"; continue; }
        cli "${SAME_LAYOUT[@]}" strace -f -o /dev/null -e "inject=mmap:error=ENOMEM:when=$k" \
            "$CLI" "${@:2}" --delete-source --password-file "$PW" --dest "$W/dest" "$D/$1"
        expect_failure "$1" "not enough memory for the key derivation"
        expect_intact "$1"
    done
    expect_only "$W/dest"
    expect_only "$D" plain.bin sealed.tvk
    ;;

upgrade_kill9)
    # Kills an upgrade at every step, the key derivation's start and end included.
    need_strace
    need_same_layout
    make_run_files 1
    stop_at_every_step KILL archives_in_place upgraded_or_kept "$STEP_CALLS" \
        upgrade --password-file "$PW" $(run_files tvk)
    echo "upgrade_kill9: $RUNS runs, $STOPS killed ($DERIVATION_STOPS in a key derivation)"
    [ "$STOPS" -gt 10 ] || fail "only $STOPS runs were killed: the injection did not reach the run"
    [ "$DERIVATION_STOPS" -ge 2 ] || fail "only $DERIVATION_STOPS runs were killed in a key derivation"
    rm -rf "$D"; mkdir -p "$D"
    ;;

upgrade_disk_full)
    # Into a destination that cannot hold the new file: refused up front, or, when the free
    # space cannot be known, the disk fills while writing. The 1.0 file stays either way.
    need_namespace
    need_strace
    make_archive1 big.bin 4000
    on_small_disk "$CLI" upgrade --password-file "$PW" --dest "$W/dest" "$D/big.tvk"
    expect_nothing_on_disk big.tvk "needs 4096000 bytes but the destination has only"
    on_small_disk strace -f -o /dev/null -e inject=statfs,fstatfs:error=EIO \
        "$CLI" upgrade --password-file "$PW" --dest "$W/dest" "$D/big.tvk"
    expect_nothing_on_disk big.tvk "No space left on device"
    expect_only "$D" big.tvk
    ;;

upgrade_wrong_password)
    # A wrong password writes nothing, in place or over an existing file with --overwrite.
    make_archive1 sealed.bin 300
    mkdir -p "$W/dest"
    echo "an earlier file" >"$W/dest/sealed.tvk"
    cli "$CLI" upgrade --password-file "$WRONG_PW" "$D/sealed.tvk"
    expect_failure sealed.tvk "Wrong Password"
    cli "$CLI" upgrade --overwrite --dest "$W/dest" --password-file "$WRONG_PW" "$D/sealed.tvk"
    expect_failure sealed.tvk "Wrong Password"
    expect_intact sealed.tvk
    [ "$(cat "$W/dest/sealed.tvk")" = "an earlier file" ] || fail "the existing file was touched"
    expect_only "$D" sealed.tvk
    expect_only "$W/dest" sealed.tvk
    ;;

wrong_password)
    # A wrong password writes nothing: an existing output stays as it is even with --overwrite,
    # and the archive stays with --delete-source.
    make_archive sealed.bin 300
    echo "an earlier output" >"$D/[Decrypted]sealed.bin"
    cp "$D/[Decrypted]sealed.bin" "$REF/"
    cli "$CLI" decrypt --overwrite --delete-source --password-file "$WRONG_PW" "$D/sealed.tvk"
    expect_failure sealed.tvk "Wrong Password"
    expect_intact sealed.tvk
    expect_intact "[Decrypted]sealed.bin"
    expect_only "$D" sealed.tvk "[Decrypted]sealed.bin"
    ;;

special_files)
    mkfifo "$D/pipe.bin" "$D/pipe.tvk"
    mkdir "$D/folder"
    ln -s "$D/folder" "$D/folder-link.bin"
    ln -s "$D/folder" "$D/folder-link.tvk"
    cli "$CLI" "${ENCRYPT[@]}" --delete-source --password-file "$PW" "$D/pipe.bin" /dev/zero "$D/folder-link.bin"
    expect_failure "pipe.bin" "not a regular file"
    expect_failure "/dev/zero" "not a regular file"
    expect_failure "folder-link.bin" "a folder"
    cli "$CLI" decrypt --delete-source --password-file "$PW" "$D/pipe.tvk" "$D/folder-link.tvk"
    expect_failure "pipe.tvk" "not a regular file"
    expect_failure "folder-link.tvk" "a folder"
    [ -p "$D/pipe.bin" ] && [ -p "$D/pipe.tvk" ] || fail "a FIFO was removed"
    expect_only "$D" pipe.bin pipe.tvk folder folder-link.bin folder-link.tvk
    expect_only "$D/folder"
    ;;

hangup)
    # The window or the ssh session closes mid-file: the kernel hangs the terminal up and the
    # program, its controlling process, gets SIGHUP. It must end like Ctrl-C: status 129, the
    # source kept (even with --delete-source), no output and no plaintext temporary left.
    command -v python3 >/dev/null || skip "python3 is not installed"
    truncate -s 300M "$D/big.bin"
    cp --sparse=always "$D/big.bin" "$REF/big.bin"
    RC=$(python3 - "$CLI" "$D" "$PW" big.bin "$FORMAT" 2>"$W/err" <<'PY'
import os, select, subprocess, sys, time
cli, folder, password, name, file_format = sys.argv[1:6]
master, terminal = os.openpty()
def own_terminal():
    os.setsid()
    import fcntl, termios
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)
run = subprocess.Popen([cli, "encrypt", "--format", file_format, "--delete-source",
                        "--password-file", password, name],
                       cwd=folder, stdin=terminal, stdout=terminal, stderr=terminal,
                       preexec_fn=own_terminal)
os.close(terminal)
# Hang up once the run is mid-file: it logs "Encrypting" when its output is open.
end = time.monotonic() + 60
said = b""
while b"Encrypting" not in said and time.monotonic() < end:
    if select.select([master], [], [], 1)[0]:
        try:
            said += os.read(master, 4096)
        except OSError:
            break
os.close(master)
status = run.wait(timeout=120)
print(status if status >= 0 else "killed by signal %d" % -status)
PY
)
    [ "$RC" = 129 ] || fail "exit status $RC, wanted 129"
    expect_intact big.bin
    expect_only "$D" big.bin
    ;;

*)
    echo "unknown case $CASE"; exit 2
    ;;
esac
expect_no_leftovers "$D" "$W/dest"
finish
