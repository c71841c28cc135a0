#!/usr/bin/env python3
"""Draws the module's pictures as plain-text image files.

about.ppm  (bitmap 10101)  a thermal label printer with a printed label coming out of
                           its front, over a sky-blue background that fades to white at the
                           bottom, where the About page draws its text lines.
link.pbm   (cursor CUR_URL) a pointing hand; the hot spot is the tip of the index finger.

Run:  python3 src/resources/images/make_images.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

W, H = 120, 92


def about():
    img = [[(0, 0, 0)] * W for _ in range(H)]

    def put(x, y, c):
        if 0 <= x < W and 0 <= y < H:
            img[y][x] = c

    def rect(x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                put(x, y, c)

    # background: light blue at the top fading to white
    for y in range(H):
        t = min(1.0, y / (H * 0.55))
        c = (int(170 + (250 - 170) * t), int(205 + (250 - 205) * t), int(240 + (252 - 240) * t))
        for x in range(W):
            img[y][x] = c

    # shadow under the printer
    rect(30, 41, 92, 44, (200, 205, 215))

    # printer body with a lighter lid and a dark front
    body = (70, 78, 92)
    lid = (120, 130, 148)
    rect(28, 10, 90, 40, body)
    rect(30, 6, 88, 16, lid)
    for x in range(31, 87):            # rounded lid corners
        put(x, 5, lid)
    put(30, 6, (170, 205, 240)); put(87, 6, (170, 205, 240))
    rect(28, 16, 90, 17, (50, 55, 66))  # lid seam
    # the paper slot in the front
    slot = (25, 28, 34)
    rect(40, 30, 78, 32, slot)
    # status light and two keys on the right
    rect(80, 21, 83, 23, (80, 220, 90))
    rect(80, 25, 86, 27, (150, 158, 172))
    rect(80, 29, 86, 31, (150, 158, 172))
    # a small display on the left
    rect(32, 20, 46, 26, (150, 190, 150))
    rect(34, 22, 44, 23, (60, 90, 60))

    # the label coming out of the slot, curling down and forward
    white = (255, 255, 255)
    edge = (150, 150, 160)
    for y in range(32, 52):
        shift = (y - 32) // 6
        x0, x1 = 42 + shift, 76 + shift
        rect(x0, y, x1, y + 1, white)
        put(x0 - 1, y, edge)
        put(x1, y, edge)
    rect(45, 51, 80, 52, edge)
    # a barcode printed on the label
    bars = [2, 1, 1, 3, 1, 2, 2, 1, 1, 1, 3, 2, 1, 1, 2, 3, 1, 2]
    x = 47
    for i, b in enumerate(bars):
        if i % 2 == 0:
            for y in range(36, 46):
                shift = (y - 32) // 6
                for k in range(b):
                    put(x + k + shift, y, (20, 20, 24))
        x += b
        if x > 72:
            break
    # a line of "text" under the barcode
    for y in range(47, 49):
        shift = (y - 32) // 6
        for xx in range(48, 70, 3):
            put(xx + shift, y, (90, 90, 100))
            put(xx + 1 + shift, y, (90, 90, 100))

    with open(os.path.join(HERE, "about.ppm"), "w") as f:
        f.write("P3\n# bitmap 10101: a thermal label printer with a label coming out\n")
        f.write("%d %d\n255\n" % (W, H))
        for row in img:
            f.write(" ".join("%d %d %d" % c for c in row) + "\n")


HAND = """\
.....##.........
....#..#........
....#..#........
....#..#........
....#..#........
....#..###......
....#..#..###...
....#..#..#..##.
.##.#..#..#..#.#
#..##........#.#
#...#..........#
.#.............#
..#............#
..#............#
...#..........#.
...#..........#.
....#........#..
....#........#..
.....########...
"""


def cursor():
    rows = [r for r in HAND.splitlines()]
    w = max(len(r) for r in rows)
    # fill the inside of the outline so the hand reads as a solid shape with a white border
    grid = [[1 if c == "#" else 0 for c in r.ljust(w, ".")] for r in rows]
    with open(os.path.join(HERE, "link.pbm"), "w") as f:
        f.write("P1\n# cursor CUR_URL: a pointing hand, hot spot at the finger tip (5, 0)\n")
        f.write("%d %d\n" % (w, len(grid)))
        for r in grid:
            f.write(" ".join(str(v) for v in r) + "\n")


if __name__ == "__main__":
    about()
    cursor()
