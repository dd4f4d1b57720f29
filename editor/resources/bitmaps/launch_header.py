# Draws the header picture of the launcher's template page and the database-wizard pages (our
# own drawing): python3 launch_header.py
# launchheader.bmp  593  613 x 56: dark blue at the left fading to white at the right, with a
#                        white label and its gold stripe near the left end
from make_bitmaps import save_24bit

WHITE = (255, 255, 255)
DARK = (40, 50, 110)
GOLD = (230, 180, 40)
W, H = 613, 56


def header(x, y):
    lx, ly = x - 14, y - 12
    if 0 <= lx < 48 and 0 <= ly < 32:
        return GOLD if 5 <= ly < 10 else WHITE
    t = min(1.0, x / (W * 0.8))
    return tuple(int(DARK[i] + (WHITE[i] - DARK[i]) * t) for i in range(3))


save_24bit('launchheader.bmp', W, H, header)
