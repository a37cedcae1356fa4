#!/bin/sh
# scripts/make-prompts takes one home folder: a home with a blank typed
# without quotes (two arguments, with --force or without) is refused with a
# message and exit status 2, and nothing is made in either part. Stand-ins
# for espeak-ng and sox are on the path, so a run that is not refused would
# make its files.
. "$(dirname "$0")/expect.sh"
make=$1
mkdir -p "$tree/bin"
cat > "$tree/bin/espeak-ng" <<'STUB'
#!/bin/sh
while [ $# -gt 0 ]; do [ "$1" = "-w" ] && : > "$2"; shift; done
STUB
cat > "$tree/bin/sox" <<'STUB'
#!/bin/sh
for a in "$@"; do case "$a" in *.[Ww][Aa][Vv]) : > "$a" ;; esac; done
STUB
chmod +x "$tree/bin/espeak-ng" "$tree/bin/sox"
PATH="$tree/bin:$PATH"
export PATH

for force in "" "--force"; do
    err=$("$make" $force "$tree/my" "home" 2>&1 >/dev/null)
    status=$?
    if [ "$status" -ne 2 ] || [ -e "$tree/my" ]; then
        echo "make-prompts $force with two folders: exit status $status; printed:"
        echo "$err"
        find "$tree" -maxdepth 2 -type d
        exit 1
    fi
    case "$err" in
    *"one home folder expected, 2 given: '$tree/my' 'home'"*"in quotes"*) ;;
    *)
        echo "make-prompts $force with two folders printed:"
        echo "$err"
        exit 1
        ;;
    esac
done

# One folder with a blank, quoted: the prompts are made there.
out=$("$make" "$tree/my home") || { echo "make-prompts on a quoted folder failed: $out"; exit 1; }
if [ ! -f "$tree/my home/Sound/Greeting1.Wav" ] || [ ! -f "$tree/my home/Snd/1000000000_1.Wav" ]; then
    echo "no prompts in '$tree/my home': $out"
    exit 1
fi
