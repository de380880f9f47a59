"""Window icons as the X server holds them (_NET_WM_ICON) and as PNG files
hold them, both as {(width, height): [ARGB pixel, ...]}."""

import struct
import zlib


def net_wm_icons(xprop_output):
    """Parses `xprop -notype 32c _NET_WM_ICON`: width, height, then width x height
    ARGB values, for each icon in turn. No property, no icons."""
    if "=" not in xprop_output:
        return {}
    values = [int(value) for value in xprop_output.split("=", 1)[1].replace("\n", " ").split(",")]
    icons = {}
    index = 0
    while index < len(values):
        width, height = values[index], values[index + 1]
        icons[(width, height)] = values[index + 2:index + 2 + width * height]
        index += 2 + width * height
    return icons


def png_pixels(path):
    """The pixels of an 8-bit RGBA PNG without interlacing (what rsvg-convert
    writes) as ARGB values."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    position, header, compressed = 8, None, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        position += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise ValueError(f"{path}: not 8-bit RGBA without interlacing")
    raw = zlib.decompress(compressed)
    stride, pixel = width * 4, 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - pixel] if x >= pixel else 0
            up = previous[x]
            up_left = previous[x - pixel] if x >= pixel else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                estimate = left + up - up_left
                nearest = min((abs(estimate - left), 0, left), (abs(estimate - up), 1, up),
                              (abs(estimate - up_left), 2, up_left))[2]
                line[x] = (line[x] + nearest) & 0xFF
        rows.append(line)
        previous = line
    return {(width, height): [
        (row[x + 3] << 24) | (row[x] << 16) | (row[x + 1] << 8) | row[x + 2]
        for row in rows for x in range(0, stride, pixel)]}
