# The command line of check_policy.sh and check_policy_faults.sh, sourced by
# each:
#   SCRIPT SEPOLICY_DIR OUT_DIR SERVICE_PATH INTERFACE
# SEPOLICY_DIR holds vendor/, and public/ and private/ (system_ext public and
# private) where a copy puts something there. SERVICE_PATH is where the
# service is installed; INTERFACE the name hwservicemanager looks up in
# hwservice_contexts (package::IName).
# shellcheck shell=bash disable=SC2034
set -uo pipefail

if [ $# -ne 4 ]; then
    echo "usage: $0 SEPOLICY_DIR OUT_DIR SERVICE_PATH INTERFACE" >&2
    exit 2
fi
POLICY="$1"
OUT="$2"
SERVICE_PATH="$3"
INTERFACE="$4"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
