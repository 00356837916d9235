#!/usr/bin/env python3
"""Kestrin's application icon, written as SVG from the game's own figure templates.

`icon.py OUT.svg` writes the scalable icon: the red archer at full draw on a round
badge of the match's sky and meadow. packaging/make-icon renders it at every size the
desktop asks for. The whole figure stays readable down to 16 pixels as a red archer with
a bow, so one drawing serves every size.

Only the Python standard library is used, and nothing is random.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures as p  # noqa: E402

SIZE = 128  # the icon's own units; the renders scale it


def drawn_archer():
    """The red archer facing right at full draw, aiming a little upwards, in figure coordinates.

    The arms are posed as the match poses them: two 23-point segments from each shoulder, the
    back hand on the nocked arrow's tail and the front hand on the grip."""
    arm = p.arm_group("red")
    pull, bend = 4.5, 0.75
    bow = p.bow_group("red", pull, bend)
    arrow = p.arrow_group("red")

    def pose(shoulder, hand):
        dx, dy = hand[0] - shoulder[0], hand[1] - shoulder[1]
        phi = math.atan2(dy, dx)
        alpha = math.acos(min(1.0, math.hypot(dx, dy) / 46))
        return "".join(
            f'<g transform="translate({p.f(px)},{p.f(py)}) rotate({p.f(math.degrees(a))}) translate(-3,-5)">{arm}</g>'
            for (px, py), a in ((shoulder, phi + alpha), (hand, phi + math.pi - alpha)))

    # The bow is tilted about its grip by the aim; the hands follow the tilted grip and nock.
    tilt = -14
    bow_x, bow_y = 30, -14
    grip_local = (20, 53.5)
    nock_local = (pull, 49.5)
    gx, gy = bow_x + grip_local[0], bow_y + grip_local[1]

    def turned(pt):
        a = math.radians(tilt)
        x, y = pt[0] - grip_local[0], pt[1] - grip_local[1]
        return (gx + x * math.cos(a) - y * math.sin(a), gy + x * math.sin(a) + y * math.cos(a))

    nock = turned(nock_local)
    grip = (gx, gy)
    return f'''
{pose((5, 32), nock)}
{pose((25, 32), grip)}
<g transform="translate(-7,0)">{p.body_group("red")}</g>
<g transform="rotate({tilt} {gx} {gy}) translate({bow_x},{bow_y})">{bow}<g transform="translate({pull - 1},47)">{arrow}</g></g>
'''


def badge(defs_id):
    """A round badge: the sky's gradient, the sun, and the meadow with a dark rim."""
    r = SIZE / 2 - 4
    c = SIZE / 2
    defs = (p.lingrad(f"{defs_id}sky", [(0, "#7cc4ee"), (0.62, "#d9f0fa")])
            + p.lingrad(f"{defs_id}grass", [(0, "#86c457"), (1, "#4d8a31")])
            + f'<clipPath id="{defs_id}disc"><circle cx="{c}" cy="{c}" r="{r}"/></clipPath>')
    body = f'''
<circle cx="{c}" cy="{c + 2}" r="{r}" fill="#1d2a12" opacity="0.3"/>
<g clip-path="url(#{defs_id}disc)">
  <rect width="{SIZE}" height="{SIZE}" fill="url(#{defs_id}sky)"/>
  <circle cx="{c + 30}" cy="{c - 32}" r="13" fill="#ffe27a" stroke="#f6b73b" stroke-width="2"/>
  <path d="M0,{c + 24} Q{c * 0.6},{c + 14} {c},{c + 22} T{SIZE},{c + 18} L{SIZE},{SIZE} L0,{SIZE} Z" fill="url(#{defs_id}grass)"/>
</g>
<circle cx="{c}" cy="{c}" r="{r}" fill="none" stroke="{p.INK}" stroke-width="3"/>
'''
    return defs, body


def icon_svg():
    defs, body = badge("b")
    figure = drawn_archer()
    # The figure, from the quiver to the arrow's head and from the bow's upper tip to the soles, spans
    # about x -3..92 and y -20..110 in its own units: centre that in the badge.
    scale = 0.8
    tx = SIZE / 2 - 44.5 * scale
    ty = SIZE / 2 - 46 * scale
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">'
            f'<defs>{defs}</defs>{body}'
            f'<g transform="translate({p.f(tx)},{p.f(ty)}) scale({scale})">{figure}</g></svg>\n')


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: icon.py OUT.svg")
    with open(sys.argv[1], "w") as fh:
        fh.write(icon_svg())


if __name__ == "__main__":
    main()
