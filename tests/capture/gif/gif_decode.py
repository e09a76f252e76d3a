#!/usr/bin/env python3
"""Independent GIF reader for the tests: walks the blocks of a GIF89a file,
decodes each frame's LZW data and prints what it found, one item a line:

  screen W H global G
  ext NAME             (application extension identifier and code)
  frame DELAY LOCAL HEX (delay, 1 when the frame has a local table, indices)
  trailer
"""
import sys


def sub_blocks(data, at):
    out = bytearray()
    while True:
        n = data[at]
        at += 1
        if n == 0:
            return bytes(out), at
        out += data[at:at + n]
        at += n


def lzw_decode(min_size, stream, pixel_count):
    clear, end = 1 << min_size, (1 << min_size) + 1
    bits = int.from_bytes(stream, "little")
    total = len(stream) * 8
    pos = 0
    width = min_size + 1
    table = [bytes([i]) for i in range(clear)] + [b"", b""]
    prev = None
    out = bytearray()
    while True:
        if pos + width > total:
            raise ValueError("stream ends without end code")
        code = (bits >> pos) & ((1 << width) - 1)
        pos += width
        if code == clear:
            table = table[:end + 1]
            width = min_size + 1
            prev = None
            continue
        if code == end:
            break
        if prev is None:
            entry = table[code]
        elif code < len(table):
            entry = table[code]
            if len(table) < 4096:
                table.append(prev + entry[:1])
        elif code == len(table):
            entry = prev + prev[:1]
            table.append(entry)
        else:
            raise ValueError("bad code %d" % code)
        out += entry
        prev = entry
        if len(table) == (1 << width) and width < 12:
            width += 1
    if len(out) != pixel_count:
        raise ValueError("frame has %d pixels, expected %d" % (len(out), pixel_count))
    return bytes(out)


def main(path):
    data = open(path, "rb").read()
    if data[:6] != b"GIF89a":
        raise ValueError("not GIF89a")
    w = int.from_bytes(data[6:8], "little")
    h = int.from_bytes(data[8:10], "little")
    packed = data[10]
    at = 13
    has_global = bool(packed & 0x80)
    if has_global:
        at += 3 * (2 << (packed & 7))
    print("screen %d %d global %d" % (w, h, int(has_global)))
    delay = 0
    while True:
        b = data[at]
        if b == 0x3B:
            print("trailer")
            if at + 1 != len(data):
                raise ValueError("bytes after the trailer")
            return
        if b == 0x21:
            label = data[at + 1]
            if label == 0xF9:
                delay = int.from_bytes(data[at + 4:at + 6], "little")
                _, at = sub_blocks(data, at + 2)
            elif label == 0xFF:
                size = data[at + 2]
                print("ext " + data[at + 3:at + 3 + size].decode("ascii"))
                _, at = sub_blocks(data, at + 3 + size)
            else:
                _, at = sub_blocks(data, at + 2)
        elif b == 0x2C:
            fw = int.from_bytes(data[at + 5:at + 7], "little")
            fh = int.from_bytes(data[at + 7:at + 9], "little")
            fp = data[at + 9]
            at += 10
            local = bool(fp & 0x80)
            if local:
                at += 3 * (2 << (fp & 7))
            min_size = data[at]
            stream, at = sub_blocks(data, at + 1)
            pixels = lzw_decode(min_size, stream, fw * fh)
            print("frame %d %d %s" % (delay, int(local), pixels.hex()))
        else:
            raise ValueError("unknown block 0x%02x at %d" % (b, at))


if __name__ == "__main__":
    main(sys.argv[1])
