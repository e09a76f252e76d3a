#!/bin/sh
# Checks the signature of an exported GIF with standard tools only:
#   verify_signature.sh FILE.gif KEY
# Cuts the KRPUMETA extension out, hashes the remaining bytes with sha256sum and
# recomputes the HMAC over body, line feed and digest with openssl. Prints
# "ok SIG" when the stored signature matches, else "mismatch ..." and fails.
set -eu
gif=$1
key=$2
byte() { od -An -tu1 -j "$1" -N1 "$gif" | tr -d ' \n'; }

packed=$(byte 10)
at=13
if [ $((packed & 128)) -ne 0 ]; then
    at=$((13 + 3 * (2 << (packed & 7))))
fi
[ "$(dd if="$gif" bs=1 skip=$((at + 3)) count=8 2>/dev/null)" = KRPUMETA ] || { echo "no KRPUMETA at $at"; exit 1; }

# Walk the data sub-blocks after the 14-byte extension head.
text=""
pos=$((at + 14))
while :; do
    n=$(byte $pos)
    [ "$n" -eq 0 ] && break
    text="$text$(dd if="$gif" bs=1 skip=$((pos + 1)) count="$n" 2>/dev/null)"
    pos=$((pos + 1 + n))
done
end=$((pos + 1))

digest=$({ head -c "$at" "$gif"; tail -c +$((end + 1)) "$gif"; } | sha256sum | cut -d' ' -f1)
sig=$(printf '%s' "$text" | sed 's/.*,"sig":"\([0-9a-f]*\)"}$/\1/')
body=$(printf '%s' "$text" | sed 's/,"sig":"[0-9a-f]*"}$/}/')
expected=$(printf '%s\n%s' "$body" "$digest" | openssl dgst -sha256 -hmac "$key" | sed 's/.*= *//')
if [ "$sig" = "$expected" ]; then
    echo "ok $sig"
else
    echo "mismatch stored $sig computed $expected"
    exit 1
fi
