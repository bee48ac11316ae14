#!/usr/bin/env bash
# scripts/vm.sh's options, checked before it installs or boots anything: a
# value that would prove nothing, or cannot be run, is a usage error (exit 2)
# with one line that says why.
set -uo pipefail

VM="$1"
failures=0

# expect "WHAT THE LINE SAYS" ARGS...
expect() {
    local says="$1" out status
    shift
    out="$("$VM" "$@" 2>&1 >/dev/null)"
    status=$?
    if [ "$status" -ne 2 ] || ! grep -qF -- "$says" <<<"$out"; then
        echo "FAIL: vm.sh $*: exit $status, said: $out (expected exit 2 and \"$says\")"
        failures=$((failures + 1))
    else
        echo "ok: vm.sh $*: $(head -n 1 <<<"$out")"
    fi
}

expect "no node nosuch" --refuse nosuch:1
expect "no node game_mod " --refuse game_mod:1
expect "game_mode takes no write 7" --refuse game_mode:7
expect "support_pen takes no write 1,1," --refuse 'support_pen:1,1,'
expect "not NODE:VALUE" --refuse game_mode
expect "takes no write 1\" ; echo INJECTED" --refuse 'game_mode:1" ; echo INJECTED ; echo "'
expect "--rc needs a value" --rc
expect "--refuse needs a value" --refuse
expect "cannot read /nonexistent/x.rc" --rc /nonexistent/x.rc
expect "unknown argument: --bogus" --bogus
exit $((failures > 0))
