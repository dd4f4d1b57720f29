# Draws the transfer animations (our own drawings): python3 make_animations.py
# 183 sending to a printer from a backup folder, 184 from a settings folder, 192 receiving from a
# printer. 160 x 40, 8 frames at 120 ms, looping; a sheet travels between a computer and a printer.
import struct

W, H, FRAMES = 160, 40, 8
PAL = [(255, 255, 255), (40, 60, 110), (120, 150, 200), (230, 180, 40),
       (200, 200, 200), (60, 150, 80), (0, 0, 0), (250, 250, 250)]
BG, EDGE, SCREEN, SHEET, GREY, GREEN, BLACK, PAPER = range(8)


def rect(img, x0, y0, x1, y1, c):
    for y in range(max(0, y0), min(H, y1)):
        for x in range(max(0, x0), min(W, x1)):
            img[y][x] = c


def frame(n, direction, stripe):
    img = [[BG] * W for _ in range(H)]
    # The computer at the left: a screen on a stand.
    rect(img, 6, 6, 40, 28, EDGE)
    rect(img, 9, 9, 37, 25, SCREEN)
    rect(img, 19, 28, 27, 32, EDGE)
    rect(img, 12, 32, 34, 35, EDGE)
    # The printer at the right: a body with a paper slot and a lamp.
    rect(img, 118, 12, 154, 34, EDGE)
    rect(img, 122, 9, 150, 13, GREY)
    rect(img, 124, 22, 148, 25, BLACK)
    rect(img, 146, 28, 150, 31, GREEN if n % 2 else GREY)
    # The sheet on its way, with the folder's stripe.
    t = n if direction > 0 else FRAMES - 1 - n
    x = 46 + t * (112 - 46 - 14) // (FRAMES - 1)
    rect(img, x, 14, x + 14, 30, EDGE)
    rect(img, x + 1, 15, x + 13, 29, PAPER)
    rect(img, x + 1, 15, x + 13, 18, stripe)
    for ly in (21, 24, 27):
        rect(img, x + 3, ly, x + 11, ly + 1, GREY)
    return img


def lzw(pixels, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    size, table, out, bits, nbits = min_size + 1, {}, bytearray(), 0, 0

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    def reset():
        nonlocal size, table
        size, table = min_size + 1, {(i,): i for i in range(clear)}

    reset()
    emit(clear)
    nxt, run = end + 1, ()
    for p in pixels:
        cand = run + (p,)
        if cand in table:
            run = cand
            continue
        emit(table[run])
        if nxt < 4096:
            table[cand] = nxt
            nxt += 1
            if nxt > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            reset()
            nxt = end + 1
        run = (p,)
    if run:
        emit(table[run])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(frames):
    data = bytearray(b"GIF89a" + struct.pack("<HHBBB", W, H, 0xF2, 0, 0))
    for c in PAL:
        data += bytes(c)
    data += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for img in frames:
        data += b"\x21\xf9\x04\x04" + struct.pack("<H", 12) + b"\x00\x00"
        data += b"\x2c" + struct.pack("<HHHHB", 0, 0, W, H, 0)
        data += b"\x03"
        body = lzw([p for row in img for p in row], 3)
        for i in range(0, len(body), 255):
            chunk = body[i:i + 255]
            data += bytes([len(chunk)]) + chunk
        data += b"\x00"
    return bytes(data + b"\x3b")


for name, direction, stripe in (("send183.gif", 1, SHEET), ("send184.gif", 1, GREEN), ("receive192.gif", -1, SHEET)):
    with open(name, "wb") as f:
        f.write(gif([frame(n, direction, stripe) for n in range(FRAMES)]))
