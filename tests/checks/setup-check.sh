#!/usr/bin/env bash
# setup-check on the example product and on small broken scripts: the model
# it prints, the graded findings, the exit statuses; and the example's
# generated files (string table, CRC list, bitmaps) against their sources,
# the CRC list against an implementation of the installer's CRC-32 of its own.
# Uses the native build (build/native, or $SETUP_CHECK and $SETUP_PACK);
# builds nothing itself.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
tool=${SETUP_CHECK:-$root/build/native/src/Tools/setup-check/setup-check}
pack=${SETUP_PACK:-$root/build/native/src/Tools/setup-pack/setup-pack}
examples=$root/examples
for f in "$tool" "$pack"; do
  if [ ! -x "$f" ]; then
    echo "setup-check check: $f is missing (build the native preset first)"
    exit 1
  fi
done
check_name=setup-check
. "$root/tests/checks/common.bash"
# Runs the tool without the environment's %ProgramFiles%; keeps the status in
# rc, the output in out.txt and the error output in err.txt.
run() {
  env -u ProgramFiles "$tool" "$@" >out.txt 2>err.txt
  rc=$?
  if [ "$rc" -ge 128 ]; then fail "setup-check $* crashed (status $rc)"; fi
}
# Runs python code (the first argument) on the JSON in out.txt; the code
# raises AssertionError with a message on a mismatch.
check_json() {
  local what=$1 code=$2
  shift 2
  if ! python3 - "$@" >py.txt 2>&1 <<EOF; then
import json, sys
d = json.load(open('out.txt', encoding='utf-8'))
$code
EOF
    fail "$what: $(tail -n 3 py.txt)"
  fi
}
# Writes the script given as lines (one argument each) with CR LF line ends.
write_script() {
  local dir=$1
  shift
  mkdir -p "$dir"
  printf '%s\r\n' "$@" >"$dir/setup.dat"
}

# --- the example's generated files match their sources ---
utf16_bom=$(head -c 2 "$examples/setup.csv" | od -An -tx1 | tr -d ' \n')
[ "$utf16_bom" = fffe ] || fail "setup.csv does not start with the UTF-16 LE byte-order mark"
tail -c +3 "$examples/setup.csv" | iconv -f UTF-16LE -t UTF-8 >decoded.txt ||
  fail "setup.csv is not UTF-16 LE"
cmp -s decoded.txt "$examples/setup.csv.utf8.txt" ||
  fail "setup.csv does not decode to setup.csv.utf8.txt (run examples/make-csv.sh)"
payload_size=$(python3 "$examples/make-support.py" "$work/generated") ||
  fail "make-support.py failed"
for f in support/setup.bmp support/Pictures/slide1.bmp support/Pictures/slide2.bmp \
  support/Pictures/slide3.bmp; do
  cmp -s "generated/$f" "$examples/$f" || fail "examples/$f differs from what make-support.py writes"
done
"$pack" crc "$examples/payload" >generated/setup.crc || fail "setup-pack crc failed"
cmp -s generated/setup.crc "$examples/setup.crc" ||
  fail "examples/setup.crc differs from what setup-pack crc writes"
# The installer's CRC-32 computed bit by bit, apart from the project's
# table-driven code: generator 0x04C11DB7, most significant bit first, the
# register starting at all ones and complemented at the end.
cat >crc32.py <<'EOF'
def crc32_msb(data):
    reg = 0xFFFFFFFF
    for byte in data:
        reg ^= byte << 24
        for _ in range(8):
            reg = ((reg << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if reg & 0x80000000 else (reg << 1) & 0xFFFFFFFF
    return reg ^ 0xFFFFFFFF
assert crc32_msb(b'123456789') == 0xFC891918
EOF
if ! python3 - "$examples" >py.txt 2>&1 <<'EOF'; then
import os, sys
sys.path.insert(0, '.')
from crc32 import crc32_msb
e = sys.argv[1]
listed = {}
for line in open(os.path.join(e, 'setup.crc'), encoding='ascii', newline='').read().split('\r\n'):
    if line:
        name, crc = line.split(' ')
        listed[name] = int(crc, 16)
files = {}
for top, _, names in os.walk(os.path.join(e, 'payload')):
    for n in names:
        p = os.path.join(top, n)
        files[os.path.relpath(p, os.path.join(e, 'payload')).replace(os.sep, '\\')] = crc32_msb(open(p, 'rb').read())
assert listed == files, (listed, files)
EOF
  fail "examples/setup.crc against the bitwise CRC-32: $(tail -n 2 py.txt)"
fi
grep -q "^L:$payload_size"$'\r'"\$" "$examples/setup.dat" ||
  fail "the L line of setup.dat is not the payload's size $payload_size"
[ "$(grep -c $'\r$' "$examples/setup.dat")" = "$(wc -l <"$examples/setup.dat")" ] ||
  fail "setup.dat has lines that do not end in CR LF"

# The table: every key the installer looks up is there, every row has the
# eight texts, and each translation keeps the English placeholders.
if ! python3 - "$examples/setup.csv.utf8.txt" "$root/src" >py.txt 2>&1 <<'EOF'; then
import csv, re, subprocess, sys
rows = list(csv.reader(open(sys.argv[1], encoding='utf-8', newline='')))
assert rows[0] == ['LANGUAGE', 'English', 'Czech', 'German', 'Spanish', 'French', 'Italian',
                   'Polish', 'Russian'], rows[0]
table = {}
for row in rows[1:]:
    assert len(row) == 9, row
    if row[0] != 'COMMENT':
        assert row[0] not in table, 'key twice: ' + row[0]
        table[row[0]] = row[1:]
used = set(re.findall(r'"(SETUP_(?:STR|WIZARD|DIALOG|RESULTOK|INSERT)_?[A-Z0-9_]*)"',
                      subprocess.run(['grep', '-rh', 'SETUP_', sys.argv[2]], capture_output=True,
                                     text=True).stdout))
assert used, 'no keys found in the sources'
missing = sorted(used - set(table))
assert not missing, 'keys the installer uses are missing: %s' % missing
# Each of them has a built-in English text, so that no message shows empty.
builtin = set(re.findall(r'"(SETUP_[A-Z0-9_]*)"', open(sys.argv[2] + '/Setup/BuiltInTexts.cpp').read()))
elsewhere = set(re.findall(r'"(SETUP_(?:STR|WIZARD|DIALOG|RESULTOK|INSERT)_?[A-Z0-9_]*)"',
                           subprocess.run(['grep', '-rh', '--exclude=BuiltInTexts.cpp', 'SETUP_', sys.argv[2]],
                                          capture_output=True, text=True).stdout))
assert elsewhere and not elsewhere - builtin, 'keys without a built-in text: %s' % sorted(elsewhere - builtin)
assert table['SETUP_STR_RESULT_ERROR'][0] == \
    'Setup encountered an error.\\nApplication may not work properly.'
assert table['SETUP_STR_ERR_FILE_WRITE'][0] == \
    'Cannot write file.\\n%1\\nMaybe there is no space left on disk?'
# The copy step takes an empty error text for no error, and the final
# messages would show empty boxes: these keys need a text in every language.
for key in table:
    if key.startswith('SETUP_STR_ERR_') or key.startswith('SETUP_STR_RESULT_') or \
            key in ('SETUP_STR_BIN_FILE_NOT_FOUND', 'SETUP_STR_OPEN_AL_ERROR', 'SETUP_STR_OPEN_AL_ERROR_PATH'):
        assert all(table[key]), 'an empty text for ' + key
for key, texts in table.items():
    english = texts[0]
    for text in texts[1:]:
        assert bool(text) == bool(english), 'text missing or extra in ' + key
        for mark in ('%0', '%1', '\\n'):
            assert text.count(mark) == english.count(mark), '%s: %s in %r' % (key, mark, text)
EOF
  fail "setup.csv.utf8.txt: $(tail -n 2 py.txt)"
fi

# --- the example as scripts pack it: valid, and every line code shows in the model ---
# Its payload gets the Game Explorer library at build time (scripts/main.sh);
# setup-check does not load it, so a stand-in's bytes serve.
product=$work/example
cp -r "$examples" "$product"
printf 'MZ stand-in of the Game Explorer library\n' >"$product/payload/GameuxInstallHelper.dll"
# Its L line is the staged payload's total, as the packed script's is.
total=$((payload_size + $(wc -c <"$product/payload/GameuxInstallHelper.dll")))
sed -i "s/^L:[0-9]*\r\$/L:$total\r/" "$product/setup.dat"
run --json "$product"
[ "$rc" = 0 ] || fail "--json examples: status $rc: $(cat err.txt)"
check_json "examples model" "
import os
sys.path.insert(0, '.')
from crc32 import crc32_msb
e = sys.argv[1]
assert d['valid'] is True and d['result'] == 0, (d['valid'], d['result'])
assert d['appName'] == 'Vantor' and d['appTitle'] == 'Vantor Setup', (d['appName'], d['appTitle'])
# Natively, without the variable, the user's games folder stands for Program Files.
home = os.environ.get('HOME')
assert d['installDir'] == (home + '/Games' if home else '/opt') + '\\\\Vantor Games\\\\Vantor', d['installDir']
assert d['productFolder'] == 'Vantor' and d['groupName'] == 'Vantor Games\\\\Vantor'
assert d['registryKey'] == 'Software\\\\Vantor Games\\\\Vantor', d['registryKey']
assert d['totalSize'] == int(sys.argv[2]), d['totalSize']
assert d['directxMode'] == 1 and d['installOpenAL'] is True and d['testVolumeLabel'] is False
assert d['gameExplorerGdf'] == 'Vantor.gdf'
assert (d['publisher'], d['productVersion'], d['infoUrl'], d['displayIcon']) == \
    ('Vantor Games', '1.0', 'https://vantor.example/', 'vantor.exe,0')
# The example asks for none of the wizard's opt-in parts.
assert (d['licenseFile'], d['askLanguage'], d['askDesktop']) == ('', False, False)
assert d['gePlayTasks'] == ['Play Vantor:vantor.exe', 'Vantor Level Editor:Editor\\\\editor.exe:-new'], d['gePlayTasks']
assert d['geSupportTasks'] == ['Vantor Readme:readme.txt'], d['geSupportTasks']
assert d['fileTypes'] == ['.vtm:VantorMission:Editor\\\\editor.exe:0'], d['fileTypes']
reg = [(r['root'], r['key'], r['valueName'], r['type'], r['data']) for r in d['registryEntries']]
assert reg == [('HKEY_LOCAL_MACHINE', 'Software\\\\Vantor Games\\\\Vantor', 'InstallPath', 'REG_SZ', '%(INSTALL_PATH)'),
               ('HKEY_LOCAL_MACHINE', 'Software\\\\Vantor Games\\\\Vantor', 'Language', 'REG_SZ', 'en')], reg
logs = d['logItems']
assert [l['fileName'] for l in logs] == ['UnInstall.log', 'Editor\\\\EditorUninstall.log'], logs
assert logs[0]['parentLogs'] == ['UnInstall.log']
assert logs[1]['parentLogs'] == ['UnInstall.log', 'Editor\\\\EditorUninstall.log']
assert logs[0]['title'] == 'Vantor' and logs[0]['displayName'] == 'Uninstall Vantor'
assert logs[1]['uninstaller'] == 'Editor\\\\EditorUninstall.exe' and logs[1]['uninstallerInDestination'] is True
assert d['integrationLogs'] == ['UnInstall.log'] and d['logStack'] == ['UnInstall.log']
assert d['finishingActions'] == ['E:+|D|vantor.exe|Play Vantor now',
                                 'O:+|D|readme%L.txt|Show the readme file',
                                 'W:-|D|vantorcfg.exe|Configure graphics and sound'], d['finishingActions']
menu = [(s['source'], s['destination'], s['logNames']) for s in d['menuShortcuts']]
assert menu == [('Vantor Level Editor', 'Editor\\\\editor.exe', ['UnInstall.log', 'Editor\\\\EditorUninstall.log']),
                ('Play Vantor', 'vantor.exe', ['UnInstall.log']),
                ('Vantor Readme', 'readme.txt', ['UnInstall.log']),
                ('Uninstall Vantor', 'UnInstall.exe', ['UnInstall.log'])], menu
assert [(s['source'], s['destination']) for s in d['desktopShortcuts']] == [('Play Vantor', 'vantor.exe')]
# Each slide starts at its share of the total: weights 1, 1 and 2.
t = int(sys.argv[2])
assert [p['threshold'] for p in d['pictures']] == [int(t * w / 4 + 0.5) for w in (0, 1, 2)], d['pictures']
assert [p['weight'] for p in d['pictures']] == [1, 1, 2]
assert d['pictures'][0]['path'].replace('/', '\\\\').endswith('\\\\Pictures\\\\slide1.bmp'), d['pictures'][0]
crcs = {}
for top, _, names in os.walk(os.path.join(e, 'payload')):
    for n in names:
        p = os.path.join(top, n)
        crcs[os.path.relpath(p, os.path.join(e, 'payload')).replace(os.sep, '\\\\')] = crc32_msb(open(p, 'rb').read())
assert {c['name']: c['crc'] for c in d['crcList']} == crcs, d['crcList']
# The D lines expand from payload/, as from the package that will carry it.
# The Game Explorer library is added to the payload when the example is packed.
helper = 'GameuxInstallHelper.dll'
q = [(i['source'], i['destination'], i['logNames']) for i in d['fileQueue']]
assert (helper, helper, ['UnInstall.log']) in q, q
q = [i for i in q if i[0] != helper]
assert sorted(i[0] for i in q) == sorted(crcs), q
assert ('vantor.cfg', 'vantor.cfg', []) in q and ('Levels\\\\level2.pak', 'Levels\\\\level2.pak', ['UnInstall.log']) in q, q
assert all(i['hasCrc'] and i['expectedCrc'] == crcs[i['source']] for i in d['fileQueue'] if i['source'] != helper)
assert d['warnings'] == [] and d['errors'] == 0, d['warnings']
" "$examples" "$total"

# Every line code of the script appears, and each shows in the model.
check_json "line codes of examples/setup.dat" "
lines = [l for l in open(sys.argv[1], encoding='ascii', newline='').read().split('\r\n') if l]
codes = {('SD' if l[:2].upper() == 'SD' else l[0].upper()) for l in lines if l[0].isalpha()}
expected = set('ADEFGIJLOPQRSUWX') | {'SD'}
assert codes == expected, sorted(codes ^ expected)
options = {l.split(':')[1].lower() for l in lines if l[0] == 'Q'}
assert options == {'directx', 'gameexplorer', 'geplaytask', 'gesupporttask', 'filetype', 'registry',
                   'testvolumelabel', 'openal', 'publisher', 'version', 'url', 'displayicon'}, options
assert any(l.startswith('U:N') for l in lines)
" "$examples/setup.dat"

# --- German texts ---
run --json --lang German "$product"
[ "$rc" = 0 ] || fail "--lang German: status $rc"
check_json "German texts" "
assert d['appTitle'] == 'Installation von Vantor', d['appTitle']
assert [s['source'] for s in d['menuShortcuts']] == ['Vantor Level-Editor', 'Vantor spielen',
                                                     'Vantor - Liesmich', 'Vantor deinstallieren'], d['menuShortcuts']
assert d['finishingActions'][1] == 'O:+|D|readme%L.txt|Liesmich-Datei anzeigen', d['finishingActions']
assert d['registryEntries'][1]['data'] == 'de'
assert d['logItems'][1]['displayName'] == 'Vantor Level-Editor deinstallieren'
"

# --- with the package's file list the D lines expand from it ---
python3 - "$product/payload" list.bin <<'EOF'
import os, struct, sys
files = []
for top, dirs, names in os.walk(sys.argv[1]):
    dirs.sort()
    for n in sorted(names):
        p = os.path.join(top, n)
        files.append((os.path.relpath(p, sys.argv[1]).replace(os.sep, '\\'), os.path.getsize(p)))
with open(sys.argv[2], 'wb') as f:
    f.write(struct.pack('<I', len(files)))
    for name, size in files:
        f.write(name.encode() + b'\0' + struct.pack('<ib', size, 1))
EOF
run --json --file-list list.bin "$product"
[ "$rc" = 0 ] || fail "--file-list: status $rc: $(cat err.txt)"
check_json "file queue from the file list" "
import os
payload = sys.argv[1]
sizes = {}
for top, _, names in os.walk(payload):
    for n in names:
        p = os.path.join(top, n)
        sizes[os.path.relpath(p, payload).replace(os.sep, '\\\\')] = os.path.getsize(p)
# The Game Explorer library is added when the example is packed: not in this list.
q = [i for i in d['fileQueue'] if i['source'] != 'GameuxInstallHelper.dll']
assert sorted(i['destination'] for i in q) == sorted(sizes), [i['destination'] for i in q]
assert all(i['source'] == i['destination'] for i in q)
assert all(i['volume'] == 1 for i in q), q
# The stored size comes with the items of directory lines; F and X lines
# take only the volume from the list.
direct = {'vantor.exe', 'vantorcfg.exe', 'UnInstall.exe', 'readme.txt', 'readme.german.txt',
          'vantor.cfg', 'Vantor.gdf'}
assert all(i['storedSize'] == (0 if i['source'] in direct else sizes[i['source']]) for i in q), q
assert all(i['hasCrc'] and i['cd'] is None and not i['isDirectory'] for i in q)
order = [i['source'] for i in q]
assert order[:4] == ['Data\\\\core.pak', 'Data\\\\Sounds\\\\ambient.pak', 'Levels\\\\level1.pak',
                     'Levels\\\\level2.pak'], order
assert sorted(order[-2:]) == ['Editor\\\\EditorUninstall.exe', 'Editor\\\\editor.exe'], order
logs = {i['source']: i['logNames'] for i in q}
assert logs['vantor.cfg'] == []
assert logs['Editor\\\\editor.exe'] == ['UnInstall.log', 'Editor\\\\EditorUninstall.log']
assert logs['Levels\\\\level1.pak'] == ['UnInstall.log']
assert d['warnings'] == [], d['warnings']
" "$examples/payload"

# A damaged list is used as far as it reads, with a warning.
head -c 40 list.bin >short.bin
run --json --file-list short.bin "$product"
[ "$rc" = 1 ] || fail "damaged file list: status $rc instead of 1"
check_json "damaged file list" "
assert any(w['line'] == 0 and w['level'] == 'error' and 'damaged' in w['text'] for w in d['warnings']), d['warnings']
"
run --file-list missing.bin "$product"
[ "$rc" = 2 ] || fail "missing file list: status $rc instead of 2"

# --- loose files beside the script: the D lines expand from the disk ---
mkdir loose
cp -r "$product"/payload/* loose/
cp "$product"/setup.dat "$product"/setup.csv "$product"/setup.crc loose/
run --json loose
[ "$rc" = 0 ] || fail "loose layout: status $rc"
check_json "file queue from the disk" "
q = [i for i in d['fileQueue'] if i['source'] != 'GameuxInstallHelper.dll']
assert len(q) == 13 and len({i['destination'] for i in q}) == 13, [i['destination'] for i in q]
assert all(i['volume'] == -1 and i['hasCrc'] for i in q), q
assert {i['source'] for i in q if i['source'].startswith('Data')} == {'Data\\\\core.pak', 'Data\\\\Sounds\\\\ambient.pak'}
assert d['warnings'] == [], d['warnings']
"

# --- the multi-disc example: items belong to the disc of the C line before them ---
run --json --file-list list.bin "$examples/multidisc"
[ "$rc" = 0 ] || fail "multidisc: status $rc: $(grep -A3 Findings out.txt)"
check_json "multidisc" "
assert [(c['label'], c['checkFile'], c['packageDir']) for c in d['cdList']] == \
    [('VANTOR_1', 'vantor1.id', ''), ('VANTOR_2', 'vantor2.id', 'Package\\\\')], d['cdList']
q = [(i['source'], i['cd'], i['isDirectory']) for i in d['fileQueue']]
assert q == [('Data\\\\core.pak', None, False), ('Data\\\\Sounds\\\\ambient.pak', None, False),
             ('vantor.exe', None, False), ('UnInstall.exe', None, False), ('Editor', 0, True),
             ('readme.txt', 0, False), ('readme.german.txt', 0, False), ('Levels', 1, True),
             ('vantorcfg.exe', 1, False), ('vantor.cfg', 1, False)], q
assert d['installDir'] == 'C:\\\\Games\\\\Vantor' and d['directxMode'] == 1
assert d['installOpenAL'] is True and d['testVolumeLabel'] is True
assert d['gameExplorerGdf'] == 'Vantor.gdf.dll'
"

# --- statuses: invalid script 1, unreadable 2 ---
grep -v '^L:' "$examples/setup.dat" >nolsize.dat
mkdir nol && mv nolsize.dat nol/setup.dat
run --json nol
[ "$rc" = 1 ] || fail "script without L line: status $rc instead of 1"
check_json "script without L line" "
assert d['valid'] is False and d['result'] == 3 and d['totalSize'] == 0, (d['valid'], d['result'])
assert any(w['line'] == 0 and 'no L line' in w['text'] for w in d['warnings']), d['warnings']
"
run --json "$work/no-such-directory"
[ "$rc" = 2 ] || fail "missing directory: status $rc instead of 2"
grep -q 'cannot read' err.txt || fail "missing directory: no reason given: $(cat err.txt)"
# Even then --json prints one object, with the reason.
check_json "missing directory" "
assert d['valid'] is False and d['result'] == 1 and 'cannot read' in d['reason'], d
"
run "$work/no-such-directory"
[ -s out.txt ] && fail "missing directory: a summary on standard output"
run --lang Klingon "$examples"
[ "$rc" = 2 ] || fail "unknown language: status $rc instead of 2"

# --- line warnings name the ignored lines, and only those ---
mkdir lint
cp "$examples/setup.csv" lint/
# The F line's file lies beside the script, the L total its size, and the
# actions run files beside the package: only the ignored lines speak.
head -c 100 /dev/zero >lint/a.txt
write_script lint \
  'A:Lint' \
  'L:100' \
  'Q:colour:blue' \
  'F:readme.txt' \
  'F:a.txt:a.txt' \
  'O:+|S|a1|one' 'O:+|S|a2|two' 'O:+|S|a3|three' 'O:+|S|a4|four' 'O:+|S|a5|five' \
  'O:+|S|a6|six' 'O:+|S|a7|seven' 'O:+|S|a8|eight' 'O:+|S|a9|nine' 'W:+|S|a10|ten' \
  'E:+|D|a11|eleven' \
  'Q:directx:maybe' \
  'Q:registry:Name:dword:hklm:Software\Lint:1' \
  'B:not a code' \
  'Z' \
  '; a comment is no warning' \
  'U:n' \
  'U:D:only.exe' \
  'S:no target' \
  'P:slide.bmp:heavy' \
  'G:$NO_SUCH_KEY' \
  'Q:openAL:silent'
run --json lint
[ "$rc" = 1 ] || fail "lint script: status $rc instead of 1: $(cat err.txt)"
check_json "line findings" "
E, W = 'error', 'warning'
want = {3: (E, 'unknown Q option colour'), 4: (E, 'F line without'), 16: (E, 'finishing action 11 is ignored'),
        17: (E, 'not dialog, silent or no'), 18: (E, 'registry value'), 19: (E, 'unknown line code B'),
        20: (W, 'fewer than two characters'), 22: (E, 'upper-case U:N'), 23: (E, 'U line needs'),
        24: (E, 'shortcut line without'), 25: (W, 'not a number'), 26: (E, 'no key NO_SUCH_KEY')}
got = {}
for w in d['warnings']:
    got.setdefault(w['line'], []).append((w['level'], w['text']))
assert sorted(got) == sorted(want), sorted(got.items())
for line, (level, text) in want.items():
    assert any(l == level and text in t for l, t in got[line]), (line, got[line])
# setup-pack build stops at the line of one character: setup-check says so too.
assert (E, 'unknown line code Z: the installer ignores the line') in got[20], got[20]
assert d['errors'] == 11 and len(d['finishingActions']) == 10
"
# The same findings in the summary, with their line numbers and levels.
run lint
grep -q '^  setup.dat line 16: error: finishing action 11 is ignored' out.txt ||
  fail "summary: no error for line 16: $(grep 'line 16' out.txt)"
grep -q '^  setup.dat line 25: warning: the picture weight' out.txt ||
  fail "summary: no warning for line 25: $(grep 'line 25' out.txt)"

# Warnings alone leave the status 0; --strict makes them errors.
write_script warnonly 'A:Warn' 'L:100' 'P:slide.bmp:heavy'
cp "$examples/setup.csv" warnonly/
run --json warnonly
[ "$rc" = 0 ] || fail "warnings only: status $rc instead of 0"
run --json --strict warnonly
[ "$rc" = 1 ] || fail "warnings only with --strict: status $rc instead of 1"
check_json "--strict" "
assert [(w['line'], w['level']) for w in d['warnings']] == [(3, 'error')], d['warnings']
"

# What the script reaches beyond the product is judged as the installer
# expands the lines, against the R key wherever it stands: a warning, so the
# status stays 0 unless --strict. (setup-pack.sh holds the table of cases
# for both tools.)
write_script reach 'A:Reach' 'L:100' 'Q:registry:Go:string:hklm:$RUNKEY:x' \
  'Q:registry:Lang:string:hklm:Software\Reach Studio\Reach:en' 'S:Play:$TARGET' \
  'R:Software\Reach Studio\Reach'
printf '%s\n' 'LANGUAGE,English' 'RUNKEY,"Software\\Microsoft\\Windows\\CurrentVersion\\Run"' \
  'TARGET,"..\\tool.exe"' >reach/setup.csv
run --json reach
[ "$rc" = 0 ] || fail "reach: status $rc instead of 0: $(cat err.txt)"
check_json "reach" "
got = [(w['line'], w['level'], w['text']) for w in d['warnings']]
assert [g[:2] for g in got] == [(3, 'warning'), (5, 'warning')], got
assert got[0][2].startswith('the registry value \"Go\" goes to \"HKLM\\\\Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run\", outside') and 'an autostart key' in got[0][2], got[0]
assert got[1][2].startswith('the shortcut \"Play\" points to \"..\\\\tool.exe\", which is not below the destination'), got[1]
"
run --strict reach
[ "$rc" = 1 ] || fail "reach with --strict: status $rc instead of 1"
grep -q '^Findings (2 error(s), 0 warning(s))' out.txt || fail "reach with --strict: $(grep Findings out.txt)"

# Lines that make the script invalid or stop the installer.
for case in 'C:label only|2|C line needs three fields' 'L:abc|2|without a number'; do
  IFS='|' read -r line number text <<<"$case"
  mkdir -p "bad$number-${line%%:*}"
  write_script "bad$number-${line%%:*}" 'A:Bad' "$line" 'L:100'
  run --json "bad$number-${line%%:*}"
  [ "$rc" = 1 ] || fail "'$line': status $rc instead of 1"
  check_json "'$line'" "
assert d['valid'] is False
assert any(w['line'] == int(sys.argv[1]) and sys.argv[2] in w['text'] for w in d['warnings']), d['warnings']
" "$number" "$text"
done

# A desktop shortcut line without its fields is ignored, like any shortcut
# line without ":".
write_script shortsd 'A:Short' 'SD' 'L:100'
run --json shortsd
[ "$rc" = 1 ] || fail "'SD': status $rc instead of 1"
check_json "'SD'" "
assert d['valid'] is True and d['desktopShortcuts'] == []
assert any(w['line'] == 2 and 'shortcut line without' in w['text'] for w in d['warnings']), d['warnings']
"

# An F line before any directory line finds its volume in the file list.
write_script early 'A:Early' 'L:10' 'F:vantor.exe:vantor.exe' 'D:Data:Data' 'F:readme.txt:readme.txt'
run --json --file-list list.bin early
check_json "F line before a directory line" "
# The list's total is the example's and the helper's, not this script's L.
assert [w for w in d['warnings'] if w['line'] and 'the L line says' not in w['text']] == [], d['warnings']
assert [i['volume'] for i in d['fileQueue']] == [1, 1, 1, 1], d['fileQueue']
"

# A string table that the preprocessor refuses: no texts, and a warning
# that says why (not that the file is missing).
write_script badcsv 'A:Bad table' 'L:1' 'G:$K'
printf 'LANGUAGE,English\n#include "nothere.csv"\nK,v\n' >badcsv/setup.csv
run --json badcsv
[ "$rc" = 0 ] || fail "unreadable setup.csv: status $rc"
check_json "unreadable setup.csv" "
assert d['groupName'] == '', d['groupName']
assert [w['text'][:29] for w in d['warnings']] == ['setup.csv could not be read ('], d['warnings']
"
grep -q 'preprocessor error' err.txt || fail "unreadable setup.csv: no diagnostic line: $(cat err.txt)"

# A file of LF line ends is one long line.
mkdir lf
printf 'A:Unix\nL:100\n' >lf/setup.dat
run --json lf
[ "$rc" = 1 ] || fail "LF-only script: status $rc instead of 1"
check_json "LF-only script" "
assert d['appName'] == 'Unix\nL:100\n', repr(d['appName'])
assert any(w['line'] == 1 and 'line feed' in w['text'] for w in d['warnings']), d['warnings']
"

# --- the Windows build reads the example the same way (under wine64) ---
exe=${SETUP_CHECK_EXE:-$root/build/win64/src/Tools/setup-check/setup-check.exe}
prefix=${SETUP_CHECK_WINEPREFIX:-$root/build/win64/wineprefix}
loader=${WINELOADER:-/usr/lib/wine/wine64}
if [ -f "$exe" ] && [ -d "$prefix" ] && [ -x "$loader" ]; then
  (cd "$work" && env -u ProgramFiles "$tool" --json --lang German --file-list "$work/list.bin" \
    example >"$work/native.json" 2>/dev/null)
  (cd "$work" && WINEPREFIX=$prefix WINEDEBUG=-all timeout 300 "$loader" "$exe" --json --lang German \
    --file-list "$work/list.bin" example >"$work/out.txt" 2>"$work/err.txt")
  rc=$?
  [ "$rc" = 0 ] || fail "Windows build: status $rc: $(tail -n 3 "$work/err.txt")"
  check_json "Windows build against the native one" "
native = json.load(open('native.json', encoding='utf-8'))
assert d['installDir'].endswith('\\\\Vantor Games\\\\Vantor') and '%' not in d['installDir'], d['installDir']
for key in native:
    if key != 'installDir':
        assert d[key] == native[key], (key, d[key], native[key])
"
else
  echo "setup-check check: the Windows build is not run here ($exe or $prefix missing)"
fi

finish_check
