#!/bin/sh
# The release program's start with a stored generated report of ROWS rows (default 50000) in the
# reports view next to the same profile with no stored report, in the same run on one X server:
# time from the start until the GUI answers the HTTP API's GuiGetWindowState, the longest wait for
# an answer while it is asked every 100 ms during the first 30 s, the RSS at 30 s, and a SIGTERM
# 2 s after the start (exit code, time to exit). RUNS runs of each (default 3).
#   [ROWS=n] [RUNS=n] bench/reportstart_bench.sh
# Each profile is made by one first start (the kit's local profile, the HTTP API for local callers);
# its left panel's first item is then the reports view, whose settings name the report's file in
# "reports" beside hux.ini, written here in the store's layout (QGeneratedReport::toByteArray): one
# table, a header row and a header column, 16 count columns, about 300 bytes a row as the report
# the view once kept in hux.ini. The report's title drawn in the view is watched on screenshots of
# its band meanwhile; a screenshot at 30 s of each run stays in the run's folder.
set -eu
cd "$(dirname "$0")/.."
rows=${ROWS:-50000}
runs=${RUNS:-3}
flock /work/tools/build.lock cmake --build build/release -j "${JOBS:-4}" --target hux >/dev/null
program=$PWD/build/release/src/hux/hux
dir=$(mktemp -d /tmp/reportstart_bench.XXXXXX)
Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp 5>"$dir/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
display=:$(cat "$dir/display")
echo "== $(date -u '+%F %H:%M') UTC, $(git rev-parse --short HEAD), load $(cut -d' ' -f1-3 /proc/loadavg), $rows rows"
python3 - "$program" "$display" "$dir" "$rows" "$runs" <<'EOF'
import http.client, os, re, signal, socket, struct, subprocess, sys, threading, time

program, display, top, rows, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
# The kit's local profile (HuxRun::writeProfile) as QSettings writes it.
KIT_ADDRESS = r'''addressList=@Variant(\0\0\0\t\0\0\0\x1\0\0\0\b\0\0\0\f\0\0\0\x18\0s\0y\0n\0\x63\0S\0\x65\0t\0t\0i\0n\0g\0s\0\0\0\x1\0\0\0\0\x1a\0s\0\x65\0r\0v\0\x65\0r\0M\0\x61\0n\0\x61\0g\0\x65\0r\0\0\0\x1\0\0\0\0\n\0p\0r\0o\0x\0y\0\0\0\x1\0\0\0\0\x1e\0p\0r\0o\0t\0\x65\0\x63\0t\0P\0\x61\0s\0s\0w\0o\0r\0\x64\0\0\0\f\0\0\0\x4\0\0\0\0\0\0\0\b\0p\0o\0r\0t\0\0\0\x2\0\0\x10\xe1\0\0\0\x10\0p\0\x61\0s\0s\0w\0o\0r\0\x64\0\0\0\f\xff\xff\xff\xff\0\0\0\n\0l\0o\0g\0i\0n\0\0\0\n\xff\xff\xff\xff\0\0\0\x12\0i\0m\0\x61\0g\0\x65\0P\0\x61\0t\0h\0\0\0\n\xff\xff\xff\xff\0\0\0\x4\0i\0\x64\0\0\0\n\0\0\0\n\0l\0o\0\x63\0\x61\0l\0\0\0\x16\0\x64\0o\0m\0\x61\0i\0n\0L\0o\0g\0i\0n\0\0\0\x1\0\0\0\0\x16\0\x64\0\x65\0s\0\x63\0r\0i\0p\0t\0i\0o\0n\0\0\0\n\0\0\0\n\0L\0o\0\x63\0\x61\0l\0\0\0\xe\0\x61\0\x64\0\x64\0r\0\x65\0s\0s\0\0\0\n\xff\xff\xff\xff)'''

def free_port():
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    port = s.getsockname()[1]
    s.close()
    return port

def ask(port, timeout):
    """GuiGetWindowState answered with 200."""
    try:
        c = http.client.HTTPConnection('127.0.0.1', port, timeout=timeout)
        c.request('POST', '/api/GuiGetWindowState?object=object.api', body=b'{"monitor":0}',
                  headers={'Accept': 'application/json', 'Content-Type': 'application/json'})
        ok = c.getresponse().status == 200
        c.close()
        return ok
    except OSError:
        return False

def start(folder):
    env = dict(os.environ, HOME=folder, XDG_CONFIG_HOME=folder + '/config', DISPLAY=display)
    env.pop('LP_NUM_THREADS', None)
    return subprocess.Popen([program, '-settings_path', folder + '/settings', '-log_path', folder + '/logs',
                             '-s', '1', '-debug.Hux.testConfig', '1'],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

def end(p, limit=60):
    t = time.monotonic()
    p.send_signal(signal.SIGTERM)
    try:
        code = p.wait(limit)
    except subprocess.TimeoutExpired:
        p.kill()
        code = 'killed after %d s' % limit
    return code, time.monotonic() - t

def rss_mb(pid):
    with open('/proc/%d/status' % pid) as f:
        return int(re.search(r'VmRSS:\s+(\d+)', f.read()).group(1)) / 1024

def title_shown(p, t0):
    """Seconds until the report's title is drawn in the view (light text where "Loading contents..."
    is grey), from screenshots of its band; None when not within 30 s."""
    while time.monotonic() - t0 < 30 and p.poll() is None:
        grab = subprocess.run(['import', '-display', display, '-window', 'root', '-crop', '260x30+70+185',
                               '-depth', '8', 'gray:-'], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if sum(1 for b in grab.stdout if b > 170) > 50:
            return time.monotonic() - t0
        time.sleep(0.2)
    return None

def report_blob(rows):
    # QBinIoWriter's layout: little-endian fixed widths, a text as its length and its UTF-16.
    def text(s):
        return struct.pack('<i', len(s)) + s.encode('utf-16-le')
    def cell(kind, number=0, s=''):
        return struct.pack('<iq', kind, number) + text(s)
    columns = 17
    out = [text('Motion events by recorder'), struct.pack('<i', 1),
           struct.pack('<iiii', rows + 1, columns, 1, 1), text('Motion events'),
           struct.pack('<i', (rows + 1) * columns)]
    out += [cell(2, 0, 'Recorder')] + [cell(2, 0, 'Day %02d' % d) for d in range(1, columns)]
    for r in range(rows):
        out.append(cell(2, 0, 'Recorder %08d' % r))
        out += [cell(1, ((r * 7 + d * 13) % 1000) * 10000) for d in range(1, columns)]
    return b''.join(out)

def profile(name, blob):
    folder = os.path.join(top, name)
    os.makedirs(folder + '/settings/core')
    port = free_port()
    with open(folder + '/settings/hux.ini', 'w') as f:
        f.write('[connectionAddressBook]\n' + KIT_ADDRESS + '\nversion=1\n\n[wizardSettings]\nshowWizard=false\n')
    with open(folder + '/settings/core/HttpConfig.ini', 'w') as f:
        f.write('[HttpConfig]\nhttpEnabled=true\nhttpPort=%d\nhttpAPI=true\nhttpAllowAnonymous=true\n' % port)
    with open(folder + '/settings/core/core.ini', 'w') as f:
        f.write('[core]\nshowAdministratorToolTip=false\n')
    p = start(folder)
    deadline = time.monotonic() + 180
    while not ask(port, 5) and time.monotonic() < deadline and p.poll() is None:
        time.sleep(0.2)
    end(p)
    # The left panel's first item shows the reports view in place of its own (as the roads'
    # storeLeftPanelViews), the panel's sizes given out anew.
    panel_ini = folder + '/settings/local/windown0.ini'
    ini = open(panel_ini).read()
    panel = re.search(r'^\[windown0\.MainView\.LiveView\.leftPanel\]\n(?:(?!\[).*\n)*', ini, re.M).group(0)
    item = re.search(r'^viewUuidList=(\w+)', panel, re.M).group(1)
    uuid = 'ReportView' + '1'.zfill(32)
    ini = ini.replace(panel, re.sub(r'^viewSizes=.*\n', '', panel, flags=re.M))
    section = re.search(r'^\[windown0\.MainView\.LiveView\.leftPanel\.%s\]\n(?:(?!\[).*\n)*' % item, ini, re.M)
    body = section.group(0)
    body = re.sub(r'^viewTitles=.*$', 'viewTitles=Reports', body, flags=re.M)
    body = re.sub(r'^viewTypes=.*$', 'viewTypes=ReportView', body, flags=re.M)
    body = re.sub(r'^viewUuids=.*$', 'viewUuids=' + uuid, body, flags=re.M)
    open(panel_ini, 'w').write(ini.replace(section.group(0), body))
    if blob:
        os.makedirs(folder + '/settings/reports')
        open(folder + '/settings/reports/bench.report', 'wb').write(blob)
        with open(folder + '/settings/hux.ini', 'a') as f:
            f.write('\n[windown0.MainView.LiveView.leftPanel.%s.%s]\ngeneratedReportFile=bench.report\n' % (item, uuid))
    return folder, port

def measured(folder, port, run):
    """Seconds to the first answer, the longest wait for one in the first 30 s, RSS at 30 s."""
    t0 = time.monotonic()
    p = start(folder)
    first, longest, last = None, (0.0, 0.0), None
    shown = []
    watcher = threading.Thread(target=lambda: shown.append(title_shown(p, t0)), daemon=True)
    watcher.start()
    while time.monotonic() - t0 < 30 and p.poll() is None:
        asked = time.monotonic()
        answered = ask(port, 30)
        now = time.monotonic()
        if answered:
            if first is None:
                first = now - t0
            elif now - last > longest[0]:
                longest = (now - last, now - t0)
            last = now
        time.sleep(max(0.0, 0.1 - (time.monotonic() - asked)))
    rss = rss_mb(p.pid) if p.poll() is None else float('nan')
    subprocess.run(['import', '-display', display, '-window', 'root', '%s/run%d.png' % (folder, run)],
                   stderr=subprocess.DEVNULL)
    code, took = end(p)
    watcher.join()
    return first, longest, rss, code, took, shown[0]

def terminated(folder):
    p = start(folder)
    time.sleep(2)
    return end(p)

blob = report_blob(rows)
sides = [('empty', profile('empty', None)), ('%d rows' % rows, profile('report', blob))]
print('report file: %.1f MB' % (len(blob) / 1e6))
fmt = '%-12s %-28s %s'
print(fmt % ('profile', 'figure', 'runs'))
for name, (folder, port) in sides:
    results = [measured(folder, port, r) for r in range(runs)]
    stops = [terminated(folder) for r in range(runs)]
    load = open('/proc/loadavg').read().split()[0]
    print(fmt % (name, 'GUI answers after (s)', ' '.join('%.1f' % r[0] if r[0] else 'never' for r in results)))
    print(fmt % (name, 'report title drawn after (s)', ' '.join('%.1f' % r[5] if r[5] else 'never' for r in results)))
    print(fmt % (name, 'longest wait, 30 s (s)', ' '.join('%.2f (ends %.1f)' % r[1] for r in results)))
    print(fmt % (name, 'RSS at 30 s (MB)', ' '.join('%.0f' % r[2] for r in results)))
    print(fmt % (name, 'SIGTERM at 30 s: exit, s', ' '.join('%s %.1f' % (r[3], r[4]) for r in results)))
    print(fmt % (name, 'SIGTERM at 2 s: exit, s', ' '.join('%s %.1f' % s for s in stops)))
    print(fmt % (name, 'load after', load))
    sys.stdout.flush()
print('screenshots and logs: ' + top)
EOF
