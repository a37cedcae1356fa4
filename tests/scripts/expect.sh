# Shared by the checking scripts' tests, sourced: a scratch tree in $tree
# (removed on exit), and expect_failure, which runs a check over it and wants
# exit status 1 with exactly the lines given.
set -u
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

# expect_failure CHECK EXPECTED: runs CHECK over $tree; prints what it got
# and exits 1 unless it failed printing EXPECTED.
expect_failure() {
    out=$("$1" "$tree" 2>/dev/null)
    status=$?
    if [ "$status" -ne 1 ] || [ "$out" != "$2" ]; then
        echo "exit status $status; printed:"
        echo "$out"
        exit 1
    fi
}
