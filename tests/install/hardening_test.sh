#!/bin/bash
# The native program is built hardened: bound at start with read-only relocations, a stack protector,
# and on x86-64 control-flow protection (every function of ours starts at an end-branch instruction;
# the program as a whole cannot carry the property while the C library's start files lack it).
# Stack-clash probes leave no mark in the program, so the build's own flags are checked for them.
set -u
program=$1
flags_file=$2
fail=0
say() { echo "hardening: $*"; fail=1; }
readelf -d "$program" | grep -q 'BIND_NOW' || say "not bound at start (-z now)"
readelf -l "$program" | grep -q 'GNU_RELRO' || say "no read-only relocations (-z relro)"
nm -D "$program" | grep -q '__stack_chk_fail' || say "no stack protector"
if [ "$(uname -m)" = x86_64 ]; then
    objdump -d --disassemble=main "$program" | grep -q endbr64 || say "no control-flow protection (-fcf-protection)"
fi
grep -q -- '-fstack-clash-protection' "$flags_file" || say "no stack-clash protection in the build's flags"
exit $fail
