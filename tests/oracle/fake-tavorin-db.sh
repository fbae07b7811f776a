#!/bin/sh
# Stands in for tavorin-db in the tests of the comparison itself: runs the real tool
# ($TAVORIN_REAL_DB) and spoils its output as $TAVORIN_FAKE_MODE says, so that a comparison that
# sees nothing would fail those tests.
"$TAVORIN_REAL_DB" "$@" > "${TMPDIR:-/tmp}/fake-tavorin-db.$$" || exit 1
case "$1:$TAVORIN_FAKE_MODE" in
    export:drop-row) sed '1d' ;;
    export:change-text) sed 's/"z"/"q"/' ;;
    export:empty-as-null) sed 's/"Vorname":""/"Vorname":null/' ;;
    export:reorder-rows) tac ;;
    export:drop-column) sed 's/,"b":"[^"]*"//' ;;
    export:shift-date) sed "s/9999-01-01/9998-01-01/" ;;
    tables:extra-table) cat; echo "MSysObjects" ;;
    *) cat ;;
esac < "${TMPDIR:-/tmp}/fake-tavorin-db.$$"
status=$?
rm -f "${TMPDIR:-/tmp}/fake-tavorin-db.$$"
exit $status
