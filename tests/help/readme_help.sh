#!/usr/bin/env bash
# The README quotes the game's --help between two marker lines; this checks that the quote is the
# program's own text, or writes it there with --update.
#   readme_help.sh PROGRAM README [--update]
set -euo pipefail

program=$1
readme=$2
begin='<!-- quorvex --help: begin -->'
end='<!-- quorvex --help: end -->'
work=$(mktemp -d -t qv-readme-help-XXXXXX)
trap 'rm -rf "$work"' EXIT

grep -qxF "$begin" "$readme" && grep -qxF "$end" "$readme" || { echo "FAIL: $readme lacks the help markers" >&2; exit 1; }
{ echo '```'; "$program" --help; echo '```'; } >"$work/help.txt"
awk -v b="$begin" -v e="$end" '$0 == e { inside = 0 } inside { print } $0 == b { inside = 1 }' "$readme" >"$work/quoted.txt"

if [ "${3:-}" = --update ]; then
    awk -v b="$begin" -v e="$end" -v help="$work/help.txt" '
        $0 == e { while ((getline line < help) > 0) print line; inside = 0 }
        !inside { print }
        $0 == b { inside = 1 }' "$readme" >"$work/readme.md"
    cat "$work/readme.md" >"$readme"
    exit 0
fi
diff -u "$work/quoted.txt" "$work/help.txt" >&2 ||
    { echo "FAIL: the README's option list is not the program's --help; run $0 $program $readme --update" >&2; exit 1; }
echo ok
