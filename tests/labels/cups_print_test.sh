#!/bin/bash
# Prints label jobs through a real CUPS queue, the way a user's printer is reached: starts a private
# CUPS server (its own configuration, spool and socket under a temporary folder), adds a queue with
# the cups-pdf backend, makes it the default printer, and lets print_queue_check print to the
# default printer and check the PDF the queue writes; then runs the other printer tests beside it.
#   $1 the build's bin folder   $2 the source root
set -u
BIN=${1:?bin folder}
ROOT_ID=$(id -u)

# shellcheck source=tests/support/skip.sh
source "$(dirname "$0")/../support/skip.sh"

CUPSD=$(command -v cupsd || echo /usr/sbin/cupsd)
[ -x "$CUPSD" ] || skip "cupsd is not installed (Debian package cups)"
[ -x /usr/lib/cups/backend/cups-pdf ] || skip "the cups-pdf backend is not installed (printer-driver-cups-pdf)"
PPD=/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd
[ -f "$PPD" ] || skip "no cups-pdf PPD at $PPD"
[ "$ROOT_ID" = 0 ] || skip "starting a CUPS server with the cups-pdf backend needs root"

WORK=$(mktemp -d /tmp/quillory-cups.XXXXXX)
chmod 755 "$WORK"
QUEUE="QuilloryLabels$$"
# cups-pdf reads its settings from a fixed folder; a file named after the queue affects this queue only.
PDFCONF=/etc/cups/cups-pdf-$QUEUE.conf
CUPSD_PID=
cleanup() {
  [ -n "$CUPSD_PID" ] && kill "$CUPSD_PID" 2>/dev/null && wait "$CUPSD_PID" 2>/dev/null
  rm -f "$PDFCONF"
  [ -n "${QUILLORY_KEEP_CUPS:-}" ] && echo "kept $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK"/{etc/ppd,etc/ssl,spool/tmp,cache,state,log,run,out,cups-pdf-spool}
chmod 1777 "$WORK/out" "$WORK/cups-pdf-spool"
SOCKET=$WORK/run/cups.sock

cat >"$WORK/etc/cups-files.conf" <<CONF
ServerRoot $WORK/etc
RequestRoot $WORK/spool
TempDir $WORK/spool/tmp
CacheDir $WORK/cache
StateDir $WORK/state
ErrorLog $WORK/log/error_log
AccessLog $WORK/log/access_log
PageLog $WORK/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FileDevice No
Printcap $WORK/etc/printcap
User lp
Group lp
SystemGroup root
CONF
cat >"$WORK/etc/cupsd.conf" <<CONF
Listen $SOCKET
LogLevel info
Browsing Off
WebInterface No
DefaultAuthType None
DefaultEncryption Never
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
cat >"$PDFCONF" <<CONF
Out $WORK/out
AnonDirName $WORK/out
UserPrefix
Spool $WORK/cups-pdf-spool
Label 0
TitlePref 1
Log $WORK/log
LogType 3
CONF

"$CUPSD" -f -c "$WORK/etc/cupsd.conf" -s "$WORK/etc/cups-files.conf" >"$WORK/log/cupsd.out" 2>&1 &
CUPSD_PID=$!
export CUPS_SERVER=$SOCKET
for _ in $(seq 1 50); do
  lpstat -r 2>/dev/null | grep -q "is running" && break
  kill -0 "$CUPSD_PID" 2>/dev/null || break
  sleep 0.2
done
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
  cat "$WORK/log/cupsd.out" "$WORK/log/error_log" 2>/dev/null | tail -20
  skip "cupsd could not start here"
fi

lpadmin -p "$QUEUE" -E -v "cups-pdf:/$QUEUE" -P "$PPD" || { echo "FAIL: lpadmin could not add the queue"; exit 1; }
lpadmin -d "$QUEUE" || { echo "FAIL: could not make $QUEUE the default"; exit 1; }
cupsenable "$QUEUE"; cupsaccept "$QUEUE"
echo "default printer: $(lpstat -d)"

# The label tests pick their printers themselves (tests/support/TestPrinters.h): run without this
# script they see none; here they see this queue as the default printer, so that the paths of a
# machine with a default printer run too.
export QUILLORY_TEST_PRINTER=$QUEUE QT_QPA_PLATFORM=offscreen
QUILLORY_CUPS_OUTPUT=$WORK/out "$BIN/labels_print_queue_check"
rc=$?
ls -l "$WORK/out"
if [ $rc -ne 0 ]; then
  echo "--- CUPS error log ---"; tail -40 "$WORK/log/error_log"
  echo "--- cups-pdf log ---"; tail -20 "$WORK"/log/cups-pdf*_log 2>/dev/null
fi
# quillory-table labels through the queue: three copies of the example table's entries under A,
# one job of as many pages as the same command writes to a PDF file itself.
rm -f "$WORK"/out/*.pdf
"$BIN/quillory-table" labels "$BIN" --letter A --copies 3 --pdf "$WORK/direct.pdf" >/dev/null || rc=1
"$BIN/quillory-table" labels "$BIN" --letter A --copies 3 --printer "$QUEUE" || rc=1
# The job is done, and its PDF whole, once the server lists no unfinished job.
queued=
for _ in $(seq 1 600); do
  queued=$(ls "$WORK"/out/*.pdf 2>/dev/null | head -1)
  [ -n "$queued" ] && [ -s "$queued" ] && [ -z "$(lpstat -o 2>/dev/null)" ] && break
  sleep 0.1
done
if [ -z "$queued" ]; then
  echo "FAIL: quillory-table labels --printer: the queue wrote no PDF"; rc=1
else
  want=$(pdfinfo "$WORK/direct.pdf" | awk '/^Pages:/ {print $2}')
  got=$(pdfinfo "$queued" | awk '/^Pages:/ {print $2}')
  [ -n "$want" ] && [ "$got" = "$want" ] ||
    { echo "FAIL: quillory-table labels --printer: $got pages through the queue, $want in the PDF"; rc=1; }
  echo "quillory-table labels through the queue: $got page(s), $(basename "$queued")"
fi
rm -f "$WORK"/out/*.pdf

# After the queue's own checks, whose output folder must hold only their jobs. They print to
# files or to a queue whose output nothing reads, so they run side by side, each with a settings
# file of its own.
pids=()
for test in labels_tst_label_print labels_tst_label_dialog labels_tst_label_sheets \
  labels_tst_label_sheet_dialog; do
  QUILLORY_REGISTRY="$WORK/$test.reg" "$BIN/$test" >"$WORK/$test.log" 2>&1 &
  pids+=("$!:$test")
done
for entry in "${pids[@]}"; do
  wait "${entry%%:*}" || { rc=1; echo "FAIL: ${entry#*:} with the queue as the default printer"; }
  cat "$WORK/${entry#*:}.log"
done
exit $rc
