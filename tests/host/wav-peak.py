#!/usr/bin/env python3
# The peak of a WAV file (16- or 32-bit integer samples), from 0 to 1.
# usage: wav-peak.py FILE
import struct, sys, wave
with wave.open(sys.argv[1]) as w:
    frames = w.readframes(w.getnframes()); width = w.getsampwidth()
if width == 4:
    values = struct.unpack('<%di' % (len(frames) // 4), frames); scale = 2.0 ** 31
else:
    values = struct.unpack('<%dh' % (len(frames) // 2), frames); scale = 2.0 ** 15
print('%.6f' % max((abs(v) / scale for v in values), default=0.0))
