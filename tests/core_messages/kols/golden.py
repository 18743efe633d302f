#!/usr/bin/python3
# Builds the golden binary forms of the recording-server and archive record tests from the field
# tables, independently of the codec: int32/int64 little-endian, bool one byte, strings as an int32
# count of UTF-16 units followed by the units. Run with Debian's /usr/bin/python3; paste the output.
import struct


def i32(v):
    return struct.pack('<i', v)


def i64(v):
    return struct.pack('<q', v)


def b(v):
    return struct.pack('<?', v)


def s(t):
    return i32(len(t)) + t.encode('utf-16-le')


def strlist(items):
    return i32(len(items)) + b''.join(s(x) for x in items)


cases = {}
cases['cameraInfo'] = i32(1) + i32(0) * 3 + i32(100) * 4
cases['aviStart'] = (i32(0) + s('') + s('') + s('') + i64(0) + i64(0) + b(False) + i32(0) + i32(0)
                     + i32(-16711936) + s('Arial') + b(True) + s('') * 4)
settings_head = (b(False) + s('') + i32(5000) * 4 + i32(100) + i32(1) + b(False) + i32(100) + i32(100)
                 + i32(4000) + b(False) + b(False) + i32(25) + i32(25) + b(False) + b(False) + i32(25)
                 + i32(25) + b(False) + i32(25) + i32(25))
cases['settingsToSecondaryResolution'] = settings_head
cases['settings'] = settings_head + b(False) * 4 + i32(0)
cases['settingsNamed'] = (b(False) + s('abc') + settings_head[1 + 4:] + b(False) * 4 + i32(3)
                          + b(True) + b(False) + b(True))
cases['channelInfo'] = (s('') + strlist([]) * 3 + b(False) * 18 + s('') + i32(0) * 2 + strlist([])
                        + i32(0) * 2 + b(False) * 3 + strlist([]) * 2)
config = b(False) + s('') + s('') + i32(0) * 7 + s('') * 4
cases['managerConfig'] = config
cases['systemResponse'] = config + s('') * 17
# Every field its own value (the flags in a pattern whose neighbours differ), so that field order is
# pinned, not only the sizes.
info_flags = [True, False, True, True, False, True, False, False, True, True, True, False, False, True, False,
              True, True, False]
cases['channelInfoFilled'] = (s('sch') + strlist(['p1', 'p22']) + strlist(['s1']) + strlist(['c1', 'c2', 'c3'])
                              + b''.join(b(f) for f in info_flags) + s('dev') + i32(8000) + i32(64)
                              + strlist(['64', '128']) + i32(30) + i32(15) + b(True) + b(False) + b(True)
                              + strlist(['ep']) + strlist(['f1', 'f2']))
config_filled = (b(True) + s('obj') + s('10.0.0.9') + i32(7001) + i32(61) + i32(2) + i32(3) + i32(4) + i32(5)
                 + i32(6) + s('st') + s('desc') + s('lg') + s('pwd'))
cases['managerConfigFilled'] = config_filled
system_names = ['id', 'pa', 'pp', 'p1', 'p2', 'p3', 'p4', 'p5', 'pg', 'sa', 'sp', 's1', 's2', 's3', 's4', 's5',
                'sg']
cases['systemResponseFilled'] = config_filled + b''.join(s(x + '.' + str(k)) for k, x in enumerate(system_names))
cases['fisheye'] = (i32(500) + i32(500) + i32(0) + i32(0)) * 4
cases['panorama'] = i32(10) + bytes(range(10)) + b(True) + i32(0) * 6
cases['setServer'] = s('s1') + s('10.0.0.1') + i32(9001) + s('admin') + s('pw')
cases['recordData'] = s('a.1') + i64(30) + i32(1) + b(True)
cases['setRecordAction'] = s('t1') + s('a.2') + s('video.dvr.0') + i64(-5) + i32(2) + b(True)
cases['getRecordActionReq'] = s('t1') + s('a.2')
cases['getRecordActionRes'] = s('ch') + i64(1 << 40) + i32(7) + b(False)

for name, data in cases.items():
    print('%s %d %s' % (name, len(data), data.hex()))
