#!/bin/sh
# A private cupsd for tests: its own ServerRoot, spool and Unix socket under a temporary
# folder, never the machine's daemon or configuration.
#   cupsd-private.sh start <folder>   -> prints the socket path; CUPS_SERVER=<socket> reaches it
#   cupsd-private.sh stop <folder>
#   cupsd-private.sh queue <folder> <name> <ppd> <output file>   (a file: queue, jobs kept as sent)
#   cupsd-private.sh queue-uri <folder> <name> <device uri> <ppd>  (a queue on any device URI)
#   cupsd-private.sh models <folder> <program folder> <default queue> [<output folder>]
#       a file: queue of each sample model, named after its model file (jobs in the output
#       folder, <folder>/out by default, as <queue>.pdf), the default queue the spooler's
#       default and the one the set-up installed last,
#       and the models' set-up (vx-model-setup of the program folder) into the registry store
#       that $VX_REGISTRY_HKLM names; the programs then need that, and CUPS_SERVERROOT set to
#       <folder>/root for the collector to find the queues' PPDs.
set -eu
cmd=${1:-}; dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop|queue|queue-uri|models <folder> ..." >&2; exit 2; }
sock="$dir/cups.sock"
case "$cmd" in
start)
    mkdir -p "$dir/root/ppd" "$dir/root/ssl" "$dir/spool/tmp" "$dir/cache" "$dir/log" "$dir/state" "$dir/out"
    chmod 0755 "$dir"
    # Our own ServerBin: the system's backends and helpers, and a pass-through filter in place
    # of the one cupsd runs when a job needs no conversion (Debian may ship no filters).
    mkdir -p "$dir/bin/filter"
    for sub in daemon notifier; do
        [ -e /usr/lib/cups/$sub ] && ln -sfn /usr/lib/cups/$sub "$dir/bin/$sub"
    done
    # The system's backends, and a silent one for each local and network scheme the machine
    # lacks: cupsd takes a device URI only when a backend of its scheme is there.
    mkdir -p "$dir/bin/backend"
    for b in /usr/lib/cups/backend/*; do
        [ -e "$b" ] && ln -sfn "$b" "$dir/bin/backend/$(basename "$b")"
    done
    for scheme in usb serial socket parallel; do
        [ -e "$dir/bin/backend/$scheme" ] && continue
        printf '#!/bin/sh\n[ $# -eq 0 ] && exit 0\ncat >/dev/null\n' > "$dir/bin/backend/$scheme"
        chmod 0755 "$dir/bin/backend/$scheme"
    done
    chmod 0755 "$dir/bin/backend"
    printf '#!/bin/sh\n# job user title copies options [file]\nif [ -n "$6" ]; then exec cat "$6"; else exec cat; fi\n' > "$dir/bin/filter/vxpass"
    chmod 0755 "$dir/bin" "$dir/bin/filter" "$dir/bin/filter/vxpass"
    cat > "$dir/root/cups-files.conf" <<CONF
FileDevice Yes
ServerBin $dir/bin
ServerRoot $dir/root
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Sandboxing Relaxed
CONF
    if [ "$(id -u)" != 0 ]; then
        printf 'User %s\nGroup %s\nSystemGroup %s\n' "$(id -un)" "$(id -gn)" "$(id -gn)" >> "$dir/root/cups-files.conf"
    else
        # cupsd drops to lp for jobs: let it write the file: outputs.
        chmod 0777 "$dir/out"
    fi
    cat > "$dir/root/cupsd.conf" <<CONF
Listen $sock
LogLevel debug
Browsing No
WebInterface No
DefaultAuthType None
MaxJobs 100
PreserveJobHistory No
PreserveJobFiles No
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
    /usr/sbin/cupsd -f -c "$dir/root/cupsd.conf" -s "$dir/root/cups-files.conf" >"$dir/log/stdout" 2>&1 &
    echo $! > "$dir/daemon.pid"
    i=0
    while [ ! -S "$sock" ]; do
        i=$((i + 1))
        if [ $i -gt 200 ] || ! kill -0 "$(cat "$dir/daemon.pid")" 2>/dev/null; then
            echo "cupsd did not start:" >&2; cat "$dir/log/stdout" "$dir/log/error_log" >&2 2>/dev/null || true
            exit 1
        fi
        sleep 0.05
    done
    echo "$sock"
    ;;
queue)
    name=$3; ppd=$4; out=$5
    # This cupsd runs no pipeline when every step is "-": the queue's copy of the PPD names
    # the private pass-through filter instead, so the file is the PDF as it was sent.
    sed 's/^\*cupsFilter2: "\([^"]*\) 0 -"/*cupsFilter2: "\1 0 vxpass"/' "$ppd" > "$dir/$name.ppd"
    CUPS_SERVER="$sock" /usr/sbin/lpadmin -h "$sock" -p "$name" -v "file://$out" -P "$dir/$name.ppd" -E 2>/dev/null
    ;;
queue-uri)
    name=$3; uri=$4; ppd=$5
    sed 's/^\*cupsFilter2: "\([^"]*\) 0 -"/*cupsFilter2: "\1 0 vxpass"/' "$ppd" > "$dir/$name.ppd"
    CUPS_SERVER="$sock" /usr/sbin/lpadmin -h "$sock" -p "$name" -v "$uri" -P "$dir/$name.ppd" -E 2>/dev/null
    ;;
models)
    bin=$3; default=$4; out=${5:-$dir/out}
    # Never the machine's own registry store.
    [ -n "${VX_REGISTRY_HKLM:-}" ] || { echo "models: VX_REGISTRY_HKLM is not set" >&2; exit 2; }
    data=${VX_DATA_DIR:-$(cd "$(dirname "$0")/../../data" && pwd)}
    for ppd in "$data"/models/ppd/*.ppd; do
        name=$(basename "$ppd" .ppd)
        sh "$0" queue "$dir" "$name" "$ppd" "$out/$name.pdf"
    done
    CUPS_SERVER="$sock" /usr/sbin/lpadmin -h "$sock" -d "$default"
    VX_DATA_DIR="$data" "$bin/vx-model-setup" --printer "$default" >/dev/null
    ;;
stop)
    if [ -f "$dir/daemon.pid" ]; then
        pid=$(cat "$dir/daemon.pid")
        kill "$pid" 2>/dev/null || true
        i=0
        while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do i=$((i + 1)); sleep 0.05; done
        kill -9 "$pid" 2>/dev/null || true
        rm -f "$dir/daemon.pid"
    fi
    ;;
*) echo "unknown command $cmd" >&2; exit 2 ;;
esac
