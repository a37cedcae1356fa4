#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets (seeds/<target>/): frames,
packets and arguments as the tests send them. Run again after a change of
the protocol; the files are kept in the repository."""
import os
import struct

def head(major, n):
    if n < 24:
        return bytes([major << 5 | n])
    for info, fmt in ((24, '>B'), (25, '>H'), (26, '>I'), (27, '>Q')):
        if n < 1 << (8 * struct.calcsize(fmt)):
            return bytes([major << 5 | info]) + struct.pack(fmt, n)

def enc(v):
    if v is None:
        return b'\xf6'
    if v is True:
        return b'\xf5'
    if v is False:
        return b'\xf4'
    if isinstance(v, int):
        return head(0, v) if v >= 0 else head(1, -1 - v)
    if isinstance(v, float):
        return b'\xfb' + struct.pack('>d', v)
    if isinstance(v, bytes):
        return head(2, len(v)) + v
    if isinstance(v, str):
        b = v.encode()
        return head(3, len(b)) + b
    if isinstance(v, list):
        return head(4, len(v)) + b''.join(enc(x) for x in v)
    if isinstance(v, dict):
        return head(5, len(v)) + b''.join(enc(k) + enc(x) for k, x in v.items())
    raise TypeError(v)

def frame(v):
    body = enc(v)
    return struct.pack('>I', len(body)) + body

here = os.path.dirname(os.path.abspath(__file__))

def write(target, name, data):
    d = os.path.join(here, 'seeds', target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)

requests = {
    'hello': {'t': 'hello', 'proto': 2, 'nonce': bytes(range(32))},
    'auth': {'t': 'auth', 'proof': bytes(32)},
    'call': {'t': 'call', 'id': 7, 'op': 'GetMandehTO', 'args': [14030131, 1001, -1, None, None]},
    'fetch': {'t': 'fetch', 'id': 3, 'prov': 'DSP1', 'stmt': 'GetTafziliName',
              'params': [{'n': 'MoienNo', 'v': 1101}, {'n': 'TafziliNo', 'v': 1}]},
    'apply': {'t': 'apply', 'id': 4, 'prov': 'TelDSP1', 'maxErrors': -1,
              'delta': [{'op': 'ins', 'new': {'Name': 'حسن', 'Tel': '0212'}}]},
    'floats': {'t': 'call', 'id': 1e300, 'op': 'Echo', 'args': [float('nan'), 1.5, -0.0]},
}
for name, r in requests.items():
    write('fuzz_frame', name, bytes([7]) + frame(r))
write('fuzz_frame', 'two', bytes([200]) + frame(requests['call']) + frame(requests['fetch']))
write('fuzz_frame', 'announce', bytes([3]) + struct.pack('>I', 200 << 20) + enc({'t': 'apply'})[:6])

cols = [{'n': 'SanadNum', 'ty': 'i32', 'sz': 0, 'req': True, 'key': True, 'ro': False},
        {'n': 'Cost', 'ty': 'i64', 'sz': 0, 'req': False, 'key': False, 'ro': False},
        {'n': 'Descr', 'ty': 'str', 'sz': 50, 'req': False, 'key': False, 'ro': False},
        {'n': 'Rate', 'ty': 'f64', 'sz': 0, 'req': False, 'key': False, 'ro': False},
        {'n': 'Done', 'ty': 'bool', 'sz': 0, 'req': False, 'key': False, 'ro': True}]
rows = [[1, 5000, 'دريافت', 1.5, True], [2, -5000, None, None, False], [3, 2**40, '', 0.0, None]]
write('fuzz_packet', 'packet', bytes([13]) + enc({'t': 'packet', 'id': 3, 'cols': cols, 'rows': rows}))
write('fuzz_packet', 'empty', bytes([1]) + enc({'t': 'packet', 'id': 3, 'cols': cols, 'rows': []}))
write('fuzz_packet', 'rows-first', bytes([5]) + enc({'rows': rows, 't': 'packet', 'cols': cols}))
write('fuzz_packet', 'odd-cells', bytes([2]) + enc({'t': 'packet', 'cols': cols,
                                                      'rows': [['x', 1.25, 7, 'y', 3], [2**63 - 1], 5]}))
# Far more rows announced than the body holds.
write('fuzz_packet', 'many-announced', bytes([50]) + head(5, 3) + enc('t') + enc('packet') + enc('cols') + enc(cols)
      + enc('rows') + head(4, 10000) + enc([1, 2, 'a', 0.5, True]))
for name, v in {'int': 42, 'neg': -7, 'big': 2**62, 'float': 3.0, 'frac': 1.5, 'nan': float('nan'),
                'huge': 1e300, 'text': '1,500', 'digits': '-123', 'bool': True, 'null': None,
                'list': [1, 'a'], 'bytes': b'\x00\x01'}.items():
    write('fuzz_coercion', name, enc(v))
write('fuzz_coercion', 'datetime', b'\xc0' + enc('1404-01-01T10:00:00.000'))
