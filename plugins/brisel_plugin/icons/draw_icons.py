#!/usr/bin/env python3
"""Draws the plug-in's widget-box icons (16x16 and @2x 32x32) as PNG files next to this script,
with the shapes of the SQL widget library's icon script."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "jov_sql_table", "icons"))

from draw_icons import (BLUE, DARK_BLUE, GREY, LIGHT, PURE_WHITE, disc, framed, rect,  # noqa: E402
                        round_rect, write_icons)

ICONS = {
    "touchslider.png": [rect(2, 2.5, 8, 4, GREY), rect(11, 2.5, 14, 4, DARK_BLUE),
                        round_rect(1, 9, 15, 11.5, 1.2, GREY), round_rect(1, 9, 9, 11.5, 1.2, BLUE),
                        disc(9, 10.25, 3.8, DARK_BLUE), disc(9, 10.25, 2.9, PURE_WHITE)],
    "touchbuttframe.png": framed(0.5, 3, 15.5, 13, GREY, LIGHT) + [
        round_rect(1.8, 4.3, 7.7, 11.7, 1.2, BLUE), round_rect(8.3, 4.3, 14.2, 11.7, 1.2, GREY),
        round_rect(9.1, 5.1, 13.4, 10.9, 0.8, PURE_WHITE)],
    "touchbutton.png": [round_rect(1, 3.5, 15, 13.5, 2.4, DARK_BLUE),
                        round_rect(2, 4.5, 14, 12.5, 1.6, LIGHT), rect(5, 8, 11, 9.2, GREY)],
}

if __name__ == "__main__":
    write_icons(ICONS, os.path.dirname(os.path.abspath(__file__)))
