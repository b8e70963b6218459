#!/usr/bin/env bash
# Command-line checks of zq_render: bad arguments and unreadable files end with a message and
# a non-zero exit (never a crash); a small note list renders into a WAV. Run by ctest with a
# fresh ZELQUORIN_BASE as the scratch folder.
set -u
render="$1"
dir="${ZELQUORIN_BASE:?}"
failures=0

expect() { # expect <exit code> <text in stderr> <arguments...>
    local code="$1" text="$2"
    shift 2
    local err
    err="$("$render" "$@" 2>&1 >/dev/null)"
    local got=$?
    if [ "$got" -ne "$code" ] || ! grep -qF -- "$text" <<<"$err"; then
        echo "FAIL: zq_render $* -> exit $got, \"$err\" (wanted $code, \"$text\")"
        failures=$((failures + 1))
    fi
}

expect 2 "sample rate must be a whole number 8000..192000" -r abc -o "$dir/x.wav"
expect 2 "sample rate must be a whole number 8000..192000" -r 0 -o "$dir/x.wav"
expect 2 "block size must be a whole number 1..8192" -b 0 -o "$dir/x.wav"
expect 2 "tail must be 0..60 seconds" -t nan -o "$dir/x.wav"
expect 2 "unknown option \"-x\"" -x
expect 2 "option -n needs a value" -n
expect 1 "cannot read note list \"$dir/missing.txt\"" -n "$dir/missing.txt" -o "$dir/x.wav"
printf '0 60 100 0.1\n0.05 64\n' >"$dir/bad.txt"
expect 1 "bad.txt: line 2: expected \"start note velocity length\", found 2 fields" -n "$dir/bad.txt" -o "$dir/x.wav"
expect 1 "cannot write \"$dir/no/such/folder/x.wav\"" -o "$dir/no/such/folder/x.wav" -t 0

expect 1 "cannot read preset file \"$dir/missing.zqp\"" -p "$dir/missing.zqp" -o "$dir/x.wav"
printf 'hello\n' >"$dir/junk.zqp"
expect 1 "junk.zqp: not a preset text" -p "$dir/junk.zqp" -o "$dir/x.wav"
printf '#QZ=Zelquorin\n#cm=FXU1\nMix=0.00\n' >"$dir/dry.zqp"
if ! out="$("$render" -p "$dir/dry.zqp" -o "$dir/dry.wav" -t 0.1 2>&1)" || ! grep -q "preset $dir/dry.zqp" <<<"$out"; then
    echo "FAIL: rendering with a preset: $out"
    failures=$((failures + 1))
fi

if ! out="$("$render" -v -p "$dir/dry.zqp" -o "$dir/vst2.wav" -t 0.1 2>&1)" ||
    ! grep -q "through the VST 2 adapter" <<<"$out" || ! grep -q "preset $dir/dry.zqp" <<<"$out"; then
    echo "FAIL: rendering through the VST 2 adapter: $out"
    failures=$((failures + 1))
fi

printf '# two short notes\n0 60 100 0.1\n0.05 67 90 0.1\n' >"$dir/notes.txt"
if ! out="$("$render" -n "$dir/notes.txt" -o "$dir/ok.wav" -r 48000 -b 100 -t 0.2 2>&1)"; then
    echo "FAIL: rendering a note list: $out"
    failures=$((failures + 1))
elif ! grep -q "2 notes, 0.350 s at 48000 Hz" <<<"$out" || [ ! -s "$dir/ok.wav" ]; then
    echo "FAIL: unexpected summary or no WAV: $out"
    failures=$((failures + 1))
fi
# The same notes through the AAX processing side: same length, audible.
if ! out="$("$render" -a -n "$dir/notes.txt" -o "$dir/aax.wav" -r 48000 -b 100 -t 0.2 2>&1)"; then
    echo "FAIL: rendering through AAX: $out"
    failures=$((failures + 1))
elif ! grep -q "2 notes, 0.350 s at 48000 Hz, stereo 32-bit float, blocks of 100, through AAX" <<<"$out" ||
    grep -q "peak 0.0000" <<<"$out"; then
    echo "FAIL: unexpected AAX summary: $out"
    failures=$((failures + 1))
fi
exit $((failures > 0))
