#!/usr/bin/env bash
# Fault injection against the real tarvok-cli: faults.sh CLI CASE
# Each case provokes one machine fault or hostile input and checks what must hold every time:
# a non-zero exit, a message naming the file and the cause, no partial output, no temporary
# file, and every source intact unless its output is complete and correct. A case whose tool
# (unshare, mount, strace, python3) is missing exits 77, which ctest reports as skipped.
set -u
# LeakSanitizer cannot run under ptrace; the other tests look for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
CLI=$(realpath "$1")
CASE=$2
FAILS=0
W=$(mktemp -d /tmp/tarvok-faults.XXXXXX)
trap 'chattr -R -i "$W" 2>/dev/null; rm -rf "$W"' EXIT
PW=$W/password
echo secret >"$PW"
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

make_archive() { # name size-in-KiB: leaves name.tvk in $D and the plain copy in $REF
    make_file "$1" "$2"
    "$CLI" encrypt -q --password-file "$PW" "$D/$1" >/dev/null 2>&1 || fail "cannot prepare $1"
    rm -f "$D/$1"
    cp "$D/${1%????}.tvk" "$REF/${1%????}.tvk"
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

# The same fault once while encrypting and once while decrypting, with --delete-source, so a
# source deleted too early would show.
strace_fault() { # inject-expression cause
    need_strace
    make_file "plain.bin" 3000
    cli strace -f -o /dev/null -e "inject=$1" "$CLI" encrypt --delete-source --password-file "$PW" "$D/plain.bin"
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

case "$CASE" in
fsync_eio)
    # The one flush of the group fails: no source goes, each says so, and each output stays
    # complete beside it.
    need_strace
    make_file "plain.bin" 3000
    cli strace -f -o /dev/null -e "inject=syncfs,fsync,fdatasync:error=EIO" "$CLI" encrypt --delete-source --password-file "$PW" "$D/plain.bin"
    expect_failure "plain.bin" "has not been deleted: its output could not be flushed to disk (Input/output error)"
    expect_intact plain.bin
    decrypts_to "$D/plain.tvk" plain.bin || fail "plain.tvk does not hold plain.bin"
    expect_no_leftovers "$D"
    ;;
rename_exdev)
    strace_fault "rename,renameat,renameat2:error=EXDEV" "Invalid cross-device link"
    ;;
rename_eacces)
    strace_fault "rename,renameat,renameat2:error=EACCES" "Permission denied"
    ;;

disk_full)
    need_namespace
    make_file "big.bin" 4000
    make_archive "sealed.bin" 4000
    mkdir -p "$W/dest"
    # The tmpfs lives only in the namespace: the outcome is recorded from inside it.
    # Decrypting knows the output's size up front and refuses it before writing.
    for job in "encrypt big.bin No space left on device" \
        "decrypt sealed.tvk needs 4096000 bytes but the destination has only"; do
        set -- $job
        cause="${*:3}"
        unshare -m bash -c '
            mount -t tmpfs -o size=1m tmpfs "$1" || exit 99
            timeout 120 "$2" "$3" --delete-source --password-file "$4" --dest "$1" "$5" >"$6/out" 2>"$6/err"
            echo $? >"$6/rc"
            ls -A "$1" >"$6/listing"' _ "$W/dest" "$CLI" "$1" "$PW" "$D/$2" "$W"
        RC=$(cat "$W/rc")
        [ "$RC" != 99 ] || skip "cannot mount a tmpfs"
        expect_failure "$2" "$cause"
        [ ! -s "$W/listing" ] || fail "the full disk holds [$(cat "$W/listing")] after $1"
        expect_intact "$2"
    done
    expect_only "$D" big.bin sealed.tvk
    ;;

readonly_output)
    need_namespace
    make_file "plain.bin" 100
    make_archive "sealed.bin" 100
    mkdir -p "$W/dest"
    for job in "encrypt plain.bin" "decrypt sealed.tvk"; do
        set -- $job
        unshare -m bash -c '
            mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" || exit 99
            timeout 120 "$2" "$3" --delete-source --password-file "$4" --dest "$1" "$5" >"$6/out" 2>"$6/err"
            echo $? >"$6/rc"' _ "$W/dest" "$CLI" "$1" "$PW" "$D/$2" "$W"
        RC=$(cat "$W/rc")
        [ "$RC" != 99 ] || skip "cannot make a read-only bind mount"
        expect_failure "$2" "Read-only file system"
        expect_intact "$2"
    done
    expect_only "$W/dest"
    expect_only "$D" plain.bin sealed.tvk
    ;;

unreadable_source)
    need_strace
    make_file "plain.bin" 3000
    for fault in "read,pread64,readv,preadv:error=EIO" "openat:error=EACCES"; do
        cli strace -f -o /dev/null -P "$D/plain.bin" -e "inject=$fault" "$CLI" encrypt --delete-source --password-file "$PW" "$D/plain.bin"
        expect_failure "plain.bin" "cannot be read"
        expect_intact plain.bin
        expect_only "$D" plain.bin
    done
    make_archive "sealed.bin" 3000
    cli strace -f -o /dev/null -P "$D/sealed.tvk" -e "inject=read,pread64,readv,preadv:error=EIO" "$CLI" decrypt --delete-source --password-file "$PW" "$D/sealed.tvk"
    expect_failure "sealed.tvk" "Input/output error"
    expect_intact sealed.tvk
    expect_only "$D" plain.bin sealed.tvk
    ;;

source_changes)
    # Each read of the source is slowed so that another process acts in the middle of the run.
    need_strace
    slow_encrypt() { # name action
        strace -f -o /dev/null -P "$D/$1" -e inject=read:delay_enter=400000 \
            "$CLI" encrypt --delete-source --password-file "$PW" "$D/$1" >"$W/out" 2>"$W/err" &
        local pid=$!
        sleep 1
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
    decrypts_to "$D/vanishes.tvk" vanishes.bin || fail "vanishes.tvk does not hold the source"
    expect_only "$D" vanishes.tvk
    rm -f "$D/vanishes.tvk"

    make_file "relinked.bin" 6000
    echo "another file" >"$W/other"
    slow_encrypt relinked.bin 'rm "$D/relinked.bin"; ln -s "$W/other" "$D/relinked.bin"'
    expect_message "relinked.bin" "changed while it was being encrypted"
    decrypts_to "$D/relinked.tvk" relinked.bin || fail "relinked.tvk does not hold the source"
    [ -L "$D/relinked.bin" ] || fail "the symlink put in the source's place was deleted"
    [ "$(cat "$W/other")" = "another file" ] || fail "the symlink's target was changed"
    expect_only "$D" relinked.bin relinked.tvk
    ;;

source_replaced_status)
    # A source that could not be deleted as asked is a file that did not end as asked: the
    # exit status must say so, as it does for every other failure.
    need_strace
    make_file "relinked.bin" 3000
    strace -f -o /dev/null -P "$D/relinked.bin" -e inject=read:delay_enter=400000 \
        "$CLI" encrypt --delete-source --password-file "$PW" "$D/relinked.bin" >"$W/out" 2>"$W/err" &
    sleep 0.5
    mv "$D/relinked.bin" "$W/moved.bin"
    cp "$W/moved.bin" "$D/relinked.bin"
    wait $!
    RC=$?
    expect_failure "relinked.bin" "has not been deleted"
    expect_intact relinked.bin
    expect_only "$D" relinked.bin relinked.tvk
    ;;

kill9)
    # Kills the run at the k-th call of each syscall that writes, flushes, renames, deletes or
    # opens, for many k, while encrypting and while decrypting with --delete-source. After
    # every kill each file must be there as its intact source or as a complete, correct output.
    # (A kill leaves its hidden .tarvok-* temporary file: nothing can remove it then.)
    need_strace
    names="a b c"
    make_file a.bin 2500; make_file b.bin 0; make_file c.bin 40
    for n in $names; do
        "$CLI" encrypt -q --password-file "$PW" "$D/$n.bin" >/dev/null 2>&1 || fail "cannot prepare $n"
        mv "$D/$n.tvk" "$REF/$n.tvk"
    done
    kills=0; runs=0
    reset() { # direction
        rm -rf "$D"; mkdir -p "$D"
        for n in $names; do
            if [ "$1" = encrypt ]; then cp "$REF/$n.bin" "$D/"; else cp "$REF/$n.tvk" "$D/"; fi
        done
    }
    targets() { # direction
        for n in $names; do
            if [ "$1" = encrypt ]; then echo "$D/$n.bin"; else echo "$D/$n.tvk"; fi
        done
    }
    survived() { # direction point
        local n kept
        for n in $names; do
            kept=0
            if [ -e "$D/$n.bin" ]; then
                cmp -s "$D/$n.bin" "$REF/$n.bin" || fail "$2: $n.bin damaged"; kept=1
            fi
            if [ -e "$D/$n.tvk" ]; then
                if [ "$1" = decrypt ]; then
                    cmp -s "$D/$n.tvk" "$REF/$n.tvk" || fail "$2: $n.tvk damaged"
                else
                    decrypts_to "$D/$n.tvk" "$n.bin" || fail "$2: $n.tvk incomplete or wrong"
                fi
                kept=1
            fi
            if [ -e "$D/[Decrypted]$n.bin" ]; then
                cmp -s "$D/[Decrypted]$n.bin" "$REF/$n.bin" || fail "$2: [Decrypted]$n.bin incomplete or wrong"
                kept=1
            fi
            [ "$kept" = 1 ] || fail "$2: $n lost"
        done
        local other
        other=$(ls -A "$D" | grep -vE '^(\[Decrypted\])?[abc]\.(bin|tvk)$|^\.tarvok-')
        [ -z "$other" ] || fail "$2: unexpected entries $other"
    }
    for dir in encrypt decrypt; do
        reset "$dir"
        strace -f -o "$W/trace" -e trace=write,fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat,openat,close,ftruncate \
            "$CLI" "$dir" --delete-source --password-file "$PW" $(targets "$dir") >/dev/null 2>&1 ||
            fail "the $dir run without faults failed"
        survived "$dir" "$dir without a kill"
        for sc in write fsync rename renameat2 unlink unlinkat openat close ftruncate; do
            calls=$(grep -cE "^[0-9]+ +$sc\(" "$W/trace")
            [ "$calls" -gt 0 ] || continue
            # Every call when there are few, else about 12 spread over the run and its end.
            step=$(( calls > 12 ? calls / 12 : 1 ))
            for k in $(seq 1 "$step" "$calls") "$calls"; do
                reset "$dir"
                (timeout 120 strace -f -o /dev/null -e "inject=$sc:signal=KILL:when=$k" \
                    "$CLI" "$dir" --delete-source --password-file "$PW" $(targets "$dir")) >/dev/null 2>&1
                [ $? -eq 137 ] && kills=$((kills + 1))
                runs=$((runs + 1))
                survived "$dir" "$dir killed at $sc #$k"
            done
        done
    done
    echo "kill9: $runs runs, $kills killed by SIGKILL, nothing lost: $([ "$FAILS" = 0 ] && echo yes || echo NO)"
    [ "$kills" -gt 10 ] || fail "only $kills runs were killed: the injection did not reach the run"
    rm -rf "$D"; mkdir -p "$D"
    ;;

special_files)
    mkfifo "$D/pipe.bin" "$D/pipe.tvk"
    mkdir "$D/folder"
    ln -s "$D/folder" "$D/folder-link.bin"
    ln -s "$D/folder" "$D/folder-link.tvk"
    cli "$CLI" encrypt --delete-source --password-file "$PW" "$D/pipe.bin" /dev/zero "$D/folder-link.bin"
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
    RC=$(python3 - "$CLI" "$D" "$PW" big.bin 2>"$W/err" <<'PY'
import glob, os, subprocess, sys, time
cli, folder, password, name = sys.argv[1:5]
master, terminal = os.openpty()
def own_terminal():
    os.setsid()
    import fcntl, termios
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)
run = subprocess.Popen([cli, "encrypt", "--delete-source", "--password-file", password, name],
                       cwd=folder, stdin=terminal, stdout=terminal, stderr=terminal,
                       preexec_fn=own_terminal)
os.close(terminal)
# Hang up once the run is mid-file: its temporary exists.
end = time.monotonic() + 60
while not glob.glob(os.path.join(folder, ".tarvok-*")) and time.monotonic() < end:
    time.sleep(0.02)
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
