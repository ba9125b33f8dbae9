#!/usr/bin/env python3
# The plug-in's values inside an LV2 state file a host wrote (state.ttl): the
# base64 text under its StateString key, decoded as the framework encodes a
# memory block, and the parameter children of the XML inside.
# usage: lv2-state-values.py STATE.ttl [ID,ID,...]   prints id=value ...
import re
import sys

ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def decode(text):
    size, body = text.split(".", 1)
    bits = 0
    for i, c in enumerate(body):
        bits |= ALPHABET.index(c) << (i * 6)
    return bits.to_bytes((len(body) * 6 + 7) // 8, "little")[: int(size)]


state = open(sys.argv[1], encoding="utf-8").read()
found = re.search(r':StateString> "([^"]*)"', state)
if not found:
    sys.exit("no StateString in " + sys.argv[1])
xml = decode(found.group(1))[8:].decode("utf-8", "replace")
values = dict(re.findall(r'id="(\w+)" value="([^"]*)"', xml))
wanted = sys.argv[2].split(",") if len(sys.argv) > 2 else sorted(values)
print(" ".join("%s=%g" % (k, float(values[k])) if k in values else "%s=missing" % k for k in wanted))
