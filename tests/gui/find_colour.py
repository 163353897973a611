#!/usr/bin/python3
"""Where a colour is on a screenshot: prints the count of pixels of exactly
that colour and the centre of their bounding box ("count x y"); exits 1 when
the colour is not there. TOLERANCE (default 0) allows that much difference
per channel, for pictures that went through JPEG.
Usage: find_colour.py SHOT R G B [TOLERANCE]"""
import sys

from PIL import Image

shot, red, green, blue = sys.argv[1], *map(int, sys.argv[2:5])
tolerance = int(sys.argv[5]) if len(sys.argv) > 5 else 0
image = Image.open(shot).convert("RGB")
width, height = image.size
pixels = image.load()
count, left, top, right, bottom = 0, width, height, -1, -1
for y in range(height):
    for x in range(width):
        r, g, b = pixels[x, y]
        if abs(r - red) <= tolerance and abs(g - green) <= tolerance and abs(b - blue) <= tolerance:
            count += 1
            left, top = min(left, x), min(top, y)
            right, bottom = max(right, x), max(bottom, y)
if count == 0:
    print("0 -1 -1")
    sys.exit(1)
print(count, (left + right) // 2, (top + bottom) // 2)
