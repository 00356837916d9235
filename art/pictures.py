#!/usr/bin/env python3
"""Every picture of Kestrin, written as SVG from a few parametric templates.

Run by art/render: `pictures.py OUTDIR` writes one SVG per picture into OUTDIR,
mirroring the folder layout of resources/, plus a list file `pictures.txt`
with one line per picture: "<relative path> <png|jpg|sprite> <background or ->".

Only the Python standard library is used. Randomness (stars, grass blades,
straw) comes from fixed seeds, so the output never changes unless this file does.
"""
import math
import os
import random
import sys

FONT = "Comic Neue"
INK = "#2e2018"          # the outline colour shared by every drawn thing
SKIN = "#f2c79a"
SKIN_DARK = "#d9a273"
WOOD = "#b07a42"
WOOD_DARK = "#7a4f26"
WOOD_LIGHT = "#d9a766"
TROUSERS = "#4d4036"
BOOT = "#5b3a22"

# The five figure colours: one table, every coloured picture reads from it.
PALETTE = {
    "red":   {"main": "#d8463c", "dark": "#8e2620", "light": "#f4897c"},
    "blue":  {"main": "#3d7fd3", "dark": "#214f8c", "light": "#86b6f0"},
    "black": {"main": "#3b3b44", "dark": "#1a1a1f", "light": "#75757f"},
    "brown": {"main": "#93602f", "dark": "#5a3716", "light": "#c18c57"},
    "green": {"main": "#3f9d4b", "dark": "#21612a", "light": "#7fcb84"},
}


def svg(w, h, body, vb=None, px=None, defs=""):
    """An SVG document of w x h points; px=(pw, ph) renders a stretched picture smaller."""
    vw, vh = vb if vb else (w, h)
    pw, ph = px if px else (w, h)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{pw}" height="{ph}" '
            f'viewBox="0 0 {vw} {vh}" preserveAspectRatio="none">'
            f'<defs>{defs}</defs>{body}</svg>\n')


def f(v):
    return f"{v:.2f}".rstrip("0").rstrip(".")


def text(x, y, s, size, fill="#fff", stroke=INK, sw=3, anchor="middle", weight="bold",
         extra=""):
    st = (f'stroke="{stroke}" stroke-width="{sw}" stroke-linejoin="round" paint-order="stroke" '
          if stroke else "")
    return (f'<text x="{f(x)}" y="{f(y)}" font-family="{FONT}" font-weight="{weight}" '
            f'font-size="{size}" text-anchor="{anchor}" fill="{fill}" {st}{extra}>{s}</text>')


def lingrad(gid, stops, x1=0, y1=0, x2=0, y2=1, units=""):
    u = f' gradientUnits="{units}"' if units else ""
    s = "".join(f'<stop offset="{o}" stop-color="{c}"' + (f' stop-opacity="{a}"' if a is not None else "")
                + "/>" for o, c, a in [(t + (None,))[:3] for t in stops])
    return f'<linearGradient id="{gid}" x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}"{u}>{s}</linearGradient>'


BLUR = '<filter id="blur" x="-20%" y="-50%" width="140%" height="200%"><feGaussianBlur stdDeviation="{}"/></filter>'


def periodic(x, period, terms):
    """A smooth height that repeats every `period`: backdrop tiles join without a seam."""
    return sum(a * math.sin(2 * math.pi * (k * x / period) + p) for k, a, p in terms)


# ---------------------------------------------------------------- the figure

def body_group(c):
    """The archer facing right, 40 x 112: head in the top 27, shoulders at (12, 32) and (32, 32),
    soles on y 110, feet centred on x 27 so both facings stand on the shadow."""
    p = PALETTE[c]
    o = f'stroke="{INK}" stroke-width="1.2" stroke-linejoin="round" stroke-linecap="round"'
    return f'''
<g {o}>
  <path d="M4.5,24 L10.5,22.5 L13,58 L7,59.5 Z" fill="{WOOD_DARK}"/>
  <path d="M5.2,24 L3,17 L7,21.5 Z M7.5,23 L6.5,15.5 L10,21.5 Z M9.5,22.7 L11,16 L11.5,22.5 Z" fill="{p['light']}"/>
  <path d="M14,70 L23,70 L24.5,99 L16.5,99 Z" fill="{TROUSERS}"/>
  <path d="M22,70 L31,70 L35.5,99 L27.5,99.5 Z" fill="{TROUSERS}"/>
  <path d="M15.5,97 L25,97 L26,104 Q28,105 28,107.5 L28,110 L14.5,110 Z" fill="{BOOT}"/>
  <path d="M27,97.5 L36,97 L36.5,103 Q39,104.5 39,107.5 L39,110 L26.5,110 Z" fill="{BOOT}"/>
  <path d="M20.5,21 L27,21 L27,30 L20.5,30 Z" fill="{SKIN_DARK}"/>
  <path d="M10,30 Q22,25.5 35,30 L37.5,46 L38.5,75 Q23,79.5 7,75 L8,46 Z" fill="{p['main']}"/>
  <path d="M10,30 Q13,29 15,28.5 L13,76.5 Q10,76 7,75 L8,46 Z" fill="{p['dark']}" stroke="none" opacity="0.55"/>
  <path d="M21,28 L26,36 L31,28" fill="none" stroke="{p['light']}" stroke-width="1.6"/>
  <path d="M7.6,57 L38,57 L38.1,61.5 L7.5,61.5 Z" fill="{BOOT}"/>
  <rect x="25" y="56.5" width="5" height="5.5" rx="1" fill="#e8c34a"/>
  <path d="M7,75 Q23,79.5 38.5,75" fill="none"/>
  <circle cx="23" cy="14" r="10.5" fill="{SKIN}"/>
  <path d="M13,15 Q12,6 20,4.5 Q16,10 17,19 Q14,19 13,15 Z" fill="#6b4226"/>
  <circle cx="18.5" cy="15.5" r="2.3" fill="{SKIN_DARK}"/>
  <path d="M32.6,14.2 Q35.6,15.6 33.2,18" fill="{SKIN}"/>
  <path d="M11.5,11 Q13,1.5 24,1.2 Q33,1.2 35.5,8.5 Q30,6.5 23,7.5 Q16,8.5 11.5,11 Z" fill="{p['main']}"/>
  <path d="M14,7.5 Q9,4 3.5,1.5 Q8,6 14.5,9.5 Z" fill="{p['light']}" stroke-width="0.9"/>
</g>
<ellipse cx="28.6" cy="12.6" rx="1.25" ry="1.7" fill="{INK}"/>
<path d="M26.6,9.6 L30.4,9.3" stroke="{INK}" stroke-width="0.9" stroke-linecap="round"/>
<path d="M27.5,19.6 Q29.8,20.8 31.5,19" fill="none" stroke="{INK}" stroke-width="0.9" stroke-linecap="round"/>
<circle cx="30.6" cy="17.2" r="1.5" fill="#f29a8a" opacity="0.55"/>
'''


def arm_group(c):
    """A 30 x 10 arm segment: the joint (shoulder or hand) 3 points from the left edge."""
    p = PALETTE[c]
    return f'''
<line x1="4" y1="5" x2="25.6" y2="5" stroke="{INK}" stroke-width="6.4" stroke-linecap="round"/>
<line x1="4" y1="5" x2="25.6" y2="5" stroke="{p['main']}" stroke-width="4.2" stroke-linecap="round"/>
<line x1="8" y1="4" x2="24" y2="4" stroke="{p['light']}" stroke-width="1" stroke-linecap="round" opacity="0.7"/>
<circle cx="4" cy="5" r="2.8" fill="{SKIN}" stroke="{INK}" stroke-width="0.9"/>
'''


def arrow_group(c):
    """The arrow, 61 x 5, head to the right, fletched in the figure's colour."""
    p = PALETTE[c]
    return f'''
<path d="M1,0.6 L10,0.6 L13.5,2.5 L10,4.4 L1,4.4 L3,2.5 Z" fill="{p['main']}" stroke="{INK}" stroke-width="0.6" stroke-linejoin="round"/>
<rect x="2" y="2.05" width="50" height="0.95" fill="{WOOD_LIGHT}" stroke="{INK}" stroke-width="0.45"/>
<path d="M1.2,1 L2.6,2.5 L1.2,4" fill="none" stroke="{p['dark']}" stroke-width="0.7"/>
<path d="M51,0.55 L59.6,2.5 L51,4.45 L52.6,2.5 Z" fill="#b9c0c8" stroke="{INK}" stroke-width="0.6" stroke-linejoin="round"/>
'''


def bow_group(c, pull, bend):
    """One bow frame, 23 x 103. pull: string nock x (14 at rest); bend 0..1 bends the limbs.

    The bow hand holds the grip 4 below the nocked arrow (y 53.5) when the figure faces right,
    and 6 below it when the turned picture faces left, which is y 43.5 of the picture; so the
    grip and the fist drawn on it span both, centred on the arrow's line at y 49.5."""
    p = PALETTE[c]
    tx = 14 - 5.0 * bend
    ty = 2.2 + 6.5 * bend
    by = 103 - ty - 0.4
    gy = 50.5
    ox = 22.2  # back of the grip
    # Outer (back) and inner (belly) edges of each limb, from tip to grip.
    def limb(t, sgn):
        ty_ = t
        return (f'M{f(tx)},{f(ty_)} C{f(tx + 5.5 + bend)},{f(ty_ + sgn * 10)} {f(ox + 0.2)},{f(gy - sgn * 30)} {f(ox)},{f(gy - sgn * 8)} '
                f'L{f(ox - 4.4)},{f(gy - sgn * 8)} C{f(ox - 4.2)},{f(gy - sgn * 26)} {f(tx + 3 + bend)},{f(ty_ + sgn * 12)} {f(tx - 0.6)},{f(ty_ + sgn * 1.6)} Z')
    string = (f'M{f(tx + 0.4)},{f(ty + 1)} L{f(pull)},49.5 L{f(tx + 0.4)},{f(by - 1)}')
    # The fist: fingers curl round the grip towards the string, the knuckles face away from it.
    fist = (f'<path d="M15.9,46.6 Q15.9,44.3 18.2,44.3 L20.6,44.3 Q22.3,44.3 22.3,46.4 L22.3,52.6 '
            f'Q22.3,54.7 20.6,54.7 L18.2,54.7 Q15.9,54.7 15.9,52.4 Z" fill="{SKIN}" stroke="{INK}" stroke-width="0.9" stroke-linejoin="round"/>'
            f'<path d="M15.9,47.2 L18.3,47.2 M15.9,51.8 L18.3,51.8" stroke="{SKIN_DARK}" stroke-width="0.8" stroke-linecap="round"/>'
            f'<path d="M21.2,45.6 L21.2,53.4" stroke="{SKIN_DARK}" stroke-width="0.7" stroke-linecap="round" opacity="0.8"/>')
    return f'''
<path d="{string}" fill="none" stroke="#f7f1e1" stroke-width="1.5" stroke-linejoin="round"/>
<path d="{string}" fill="none" stroke="{INK}" stroke-width="0.7" stroke-linejoin="round"/>
<g stroke="{INK}" stroke-width="1" stroke-linejoin="round">
  <path d="{limb(ty, 1)}" fill="{WOOD}"/>
  <path d="{limb(by, -1)}" fill="{WOOD}"/>
  <rect x="{f(ox - 4.6)}" y="{f(gy - 9.5)}" width="4.8" height="18.5" rx="1.6" fill="{WOOD_DARK}"/>
  <rect x="{f(ox - 4.8)}" y="41.8" width="5.2" height="15.4" rx="1.4" fill="{p['main']}"/>
  <circle cx="{f(tx + 0.6)}" cy="{f(ty + 1.2)}" r="1.4" fill="{p['main']}"/>
  <circle cx="{f(tx + 0.6)}" cy="{f(by - 1.2)}" r="1.4" fill="{p['main']}"/>
</g>
<path d="M{f(tx + 3.5)},{f(ty + 8)} C{f(ox - 1)},{f(gy - 32)} {f(ox - 1)},{f(gy - 20)} {f(ox - 1.2)},{f(gy - 11)}" fill="none" stroke="{WOOD_LIGHT}" stroke-width="0.8" stroke-linecap="round"/>
{fist}
'''


# Draw amount of each bow picture. Index i of the frame list shows picture i + 1 (to 13) and
# i + 2 (from 14), and is shown while the nocked arrow's tail sits between 15 - i and 14 - i.
def bow_frames():
    frames = {}
    for i in range(20):
        number = i + 1 if i <= 13 else i + 2
        if i == 0:
            pull, bend = 14.0, 0.0
        else:
            pull = max(1.3, 14.5 - i)
            bend = i / 19.0
        frames[number] = (pull, bend)
    return frames


def crossbow_group(c, s):
    """One crossbow frame, 80 x 15. It lies at (-20, 45) in the bow view, so the bolt groove is at
    y 4.5; the hands hold it near x 37 and 53, at y 8.5 facing right and at y -1.5 when the turned
    picture faces left, so the stock, the grips and the stirrup are mirror images about the groove
    and the hands meet the stock from below either way. s: 0 cocked, 1 string forward. Cocked, the
    string sits at x 14.5, where the tail of the nocked arrow lies."""
    p = PALETTE[c]
    nut = 14.5 + 50.5 * s
    vib = ""
    if 0.85 < s:
        vib = (f'<path d="M70.5,3 Q72,7.5 70.5,12" fill="none" stroke="{INK}" stroke-width="0.5" opacity="0.5"/>'
               f'<path d="M72.5,4 Q73.8,7.5 72.5,11" fill="none" stroke="{INK}" stroke-width="0.5" opacity="0.35"/>')
    return f'''
<g stroke="{INK}" stroke-width="0.9" stroke-linejoin="round">
  <path d="M68.2,3 L75.6,3 Q78.2,4.5 75.6,6 L68.2,6" fill="none" stroke="#8c939b" stroke-width="1.1"/>
  <path d="M3,1.5 L14,2.7 L14,6.3 L3,7.5 Q1.4,7.5 1.4,5.9 L1.4,3.1 Q1.4,1.5 3,1.5 Z" fill="{WOOD}"/>
  <path d="M12.5,2.7 L68.6,2.9 L68.6,6.1 L12.5,6.3 Z" fill="{WOOD}"/>
  <rect x="33.3" y="0.7" width="7.4" height="7.6" rx="1.6" fill="{p['main']}"/>
  <rect x="49.5" y="0.9" width="7.2" height="7.2" rx="1.6" fill="{WOOD_DARK}"/>
  <rect x="13.4" y="3.2" width="2.6" height="2.6" rx="0.5" fill="#8c939b" stroke-width="0.6"/>
</g>
<path d="M14.4,4.5 L68,4.5" stroke="{WOOD_DARK}" stroke-width="0.6" opacity="0.6"/>
<path d="M35,2.2 L39,2.2 M35,6.8 L39,6.8" stroke="{p['light']}" stroke-width="0.7" stroke-linecap="round"/>
<path d="M51.4,1 L51.4,8 M53.1,0.9 L53.1,8.1 M54.8,1 L54.8,8" stroke="{INK}" stroke-width="0.45" opacity="0.55"/>
<path d="M66.4,1.6 L{f(nut)},4.5 L66.4,13.4" fill="none" stroke="{INK}" stroke-width="0.7" stroke-linejoin="round"/>
<path d="M66.2,1.2 Q71,7.5 66.2,13.8" fill="none" stroke="{INK}" stroke-width="2.6" stroke-linecap="round"/>
<path d="M66.2,1.2 Q71,7.5 66.2,13.8" fill="none" stroke="{p['main']}" stroke-width="1.4" stroke-linecap="round"/>
{vib}
'''


def crossbow_frames():
    """Picture 01 is cocked (shown while aiming); 02 to 06 the string flies forward (06 is shown just
    after the shot); 07 to 18 it is wound back again."""
    out = {}
    for n in range(1, 19):
        if n == 1:
            s = 0.0
        elif n <= 6:
            s = (n - 1) / 5.0
        else:
            s = 1.0 - (n - 6) / 12.5
        out[n] = s
    return out


def shadow_svg():
    # A contact shadow: the soles of both facings stand on y 6, x 44..70 of this picture, which
    # lies fixed under the figure. The sun is high on the left, so nothing may fall to the left;
    # the shadow is darkest right under the boots and fades out within a few points of them, and
    # both gradients reach nothing exactly at the picture's right edge.
    grad = lambda gid, a: (f'<radialGradient id="{gid}"><stop offset="0" stop-color="#1d2a12" stop-opacity="{a}"/>'
                           f'<stop offset="0.55" stop-color="#1d2a12" stop-opacity="{f(a * 0.6)}"/>'
                           f'<stop offset="1" stop-color="#1d2a12" stop-opacity="0"/></radialGradient>')
    return svg(71, 15, '''
<ellipse cx="51.5" cy="7.4" rx="19.5" ry="4.4" fill="url(#wide)"/>
<ellipse cx="57" cy="7" rx="14" ry="2.9" fill="url(#core)"/>
''', defs=grad("wide", 0.2) + grad("core", 0.5))


# ---------------------------------------------------------------- the world

SKY_STOPS = [(0, "#0c1534"), (0.3, "#20386f"), (0.58, "#4f88c9"), (0.8, "#88c1ec"),
             (0.92, "#bfe3f6"), (1, "#e4f4fa")]
MEADOW_TOP = "#86c25c"
MEADOW = "#79b752"


def hills(period, base, amp_terms, colour, top, bottom, extra=""):
    pts = []
    for i in range(0, period + 1, 8):
        pts.append(f"{i},{f(base + periodic(i, period, amp_terms))}")
    return (f'<path d="M0,{bottom} L' + " L".join(pts) + f' L{period},{bottom} Z" fill="{colour}" {extra}/>')


def trees(rng, period, y_at, n, colour, dark, size):
    out = []
    for _ in range(n):
        x = rng.uniform(0, period)
        s = size * rng.uniform(0.75, 1.2)
        y = y_at(x) + 2
        for dx in (0, -period, period):
            xx = x + dx
            if -20 < xx < period + 20:
                out.append(f'<rect x="{f(xx - s * 0.09)}" y="{f(y - s * 0.5)}" width="{f(s * 0.18)}" height="{f(s * 0.5)}" fill="{dark}"/>'
                           f'<ellipse cx="{f(xx)}" cy="{f(y - s * 0.75)}" rx="{f(s * 0.42)}" ry="{f(s * 0.55)}" fill="{colour}"/>')
    return "".join(out)


def sky_svg():
    """The sky tile, 960 x 1517 points (world y -1250 to 267), drawn at half size."""
    W, H = 960, 1517
    rng = random.Random(1517)
    stars = []
    for _ in range(170):
        x, y = rng.uniform(2, W - 2), rng.uniform(4, 700) ** 1.0
        y = 700 * (y / 700) ** 1.6
        r = rng.choice([0.9, 1.1, 1.3, 1.6, 2.1])
        a = max(0.15, 1 - y / 760)
        stars.append(f'<circle cx="{f(x)}" cy="{f(y)}" r="{r}" fill="#fff8e0" opacity="{f(a)}"/>')
    far = [(1, 14, 0.4), (2, 9, 2.0), (3, 6, 4.1), (5, 3, 1.3)]
    mid = [(1, 10, 3.0), (2, 8, 0.7), (4, 5, 5.0), (7, 2.5, 2.2)]
    near = [(1, 5, 1.1), (3, 4, 2.9), (6, 2, 0.2)]
    mid_y = lambda x: 1468 + periodic(x, W, mid)
    body = f'''
<rect width="{W}" height="{H}" fill="url(#sky)"/>
{''.join(stars)}
<rect x="0" y="1330" width="{W}" height="{H - 1330}" fill="url(#haze)"/>
{hills(W, 1430, far, "#a8cdc8", 0, H)}
{hills(W, 1468, mid, "#8fc38a", 0, H)}
{trees(rng, W, mid_y, 9, "#6fae6a", "#5b7b4a", 16)}
{hills(W, 1494, near, MEADOW_TOP, 0, H)}
<rect x="0" y="1506" width="{W}" height="{H - 1506}" fill="{MEADOW}"/>
'''
    # The haze is the same all along x, so neighbouring tiles meet without a stripe.
    defs = lingrad("sky", SKY_STOPS) + lingrad("haze", [(0, "#ffffff", 0), (0.55, "#ffffff", 0.4), (1, "#ffffff", 0.1)])
    return svg(W, H, body, vb=(W, H), px=(480, 758), defs=defs)


def blades(rng, W, n, y0, y1, colours, hmin, hmax):
    out = []
    for _ in range(n):
        x = rng.uniform(0, W)
        y = rng.uniform(y0, y1)
        h = rng.uniform(hmin, hmax) * (0.6 + 0.6 * (y - y0) / max(1, y1 - y0))
        lean = rng.uniform(-0.5, 0.5) * h
        col = rng.choice(colours)
        for dx in (0, -W, W):
            xx = x + dx
            if -10 < xx < W + 10:
                out.append(f'<path d="M{f(xx - 1.2)},{f(y)} Q{f(xx + lean * 0.3)},{f(y - h * 0.6)} {f(xx + lean)},{f(y - h)} '
                           f'Q{f(xx + lean * 0.2 + 0.6)},{f(y - h * 0.5)} {f(xx + 1.3)},{f(y)} Z" fill="{col}"/>')
    return "".join(out)


def ground_svg():
    """The ground tile, 960 x 305 points; its top edge is the horizon the figures stand on."""
    W, H = 960, 305
    rng = random.Random(305)
    flowers = []
    for _ in range(70):
        x, y = rng.uniform(4, W - 4), rng.uniform(10, 150)
        col = rng.choice(["#ffffff", "#fff3a0", "#f7b7d2", "#ffe066"])
        r = 1.2 + y / 150 * 1.3
        flowers.append(f'<g fill="{col}">' + "".join(
            f'<circle cx="{f(x + r * math.cos(a))}" cy="{f(y + r * math.sin(a))}" r="{f(r * 0.62)}"/>'
            for a in (0, 1.26, 2.51, 3.77, 5.03)) + f'<circle cx="{f(x)}" cy="{f(y)}" r="{f(r * 0.5)}" fill="#e7a21b"/></g>')
    stones = []
    for _ in range(26):
        x, y = rng.uniform(10, W - 10), rng.uniform(190, 290)
        stones.append(f'<ellipse cx="{f(x)}" cy="{f(y)}" rx="{f(rng.uniform(4, 10))}" ry="{f(rng.uniform(2.5, 5))}" fill="#8d7257" stroke="#5e4a36" stroke-width="1"/>')
    body = f'''
<rect width="{W}" height="{H}" fill="url(#g)"/>
{blades(rng, W, 900, 4, 60, ["#6aa845", "#8bc862", "#5d9a3d"], 4, 8)}
{blades(rng, W, 700, 50, 160, ["#5c9a3b", "#4d8a31", "#74b24c"], 6, 12)}
{''.join(flowers)}
<path d="M0,{172 + 0} {' '.join(f'L{x},{f(172 + periodic(x, W, [(3, 4, 0.3), (7, 2.5, 1.9), (13, 1.5, 0.7)]))}' for x in range(0, W + 1, 10))} L{W},{H} L0,{H} Z" fill="#7c5a3b"/>
<path d="M0,{178} {' '.join(f'L{x},{f(178 + periodic(x, W, [(3, 4, 0.3), (7, 2.5, 1.9), (13, 1.5, 0.7)]))}' for x in range(0, W + 1, 10))}" fill="none" stroke="#5e4129" stroke-width="3"/>
{''.join(stones)}
{blades(rng, W, 300, 168, 180, ["#4d8a31", "#5c9a3b"], 5, 9)}
<rect x="0" y="0" width="{W}" height="1.5" fill="{MEADOW}"/>
'''
    defs = lingrad("g", [(0, MEADOW), (0.12, "#6cab48"), (0.5, "#52903a"), (0.6, "#4a8434"), (1, "#3f7530")])
    return svg(W, H, body, defs=defs)


def cloud_path(cx, cy, w, h, seed):
    rng = random.Random(seed)
    n = 5
    puffs = []
    for i in range(n):
        t = i / (n - 1)
        x = cx - w / 2 + w * (0.12 + 0.76 * t)
        r = h * (0.32 + 0.22 * math.sin(math.pi * t)) * rng.uniform(0.9, 1.1)
        puffs.append((x, cy - r * 0.35, r))
    base = f'<rect x="{f(cx - w * 0.42)}" y="{f(cy - h * 0.1)}" width="{f(w * 0.84)}" height="{f(h * 0.3)}" rx="{f(h * 0.15)}"/>'
    return base + "".join(f'<circle cx="{f(x)}" cy="{f(y)}" r="{f(r)}"/>' for x, y, r in puffs)


def cloud_svg(w, h, seed):
    shape = cloud_path(w / 2, h * 0.62, w - 10, h * 0.8, seed)
    return svg(w, h, f'''
<g fill="#c9dcea" transform="translate(0,2.5)">{shape}</g>
<g fill="#ffffff" stroke="#9bb7cc" stroke-width="1.2">{shape}</g>
<g fill="#ffffff">{shape}</g>
<g fill="#e8f1f8" transform="translate({f(w * 0.06)},{f(h * 0.14)}) scale(0.88)" opacity="0.7">{shape}</g>
''')


def sun_svg():
    rays = "".join(
        f'<path d="M{f(78 + 48 * math.cos(a - 0.09))},{f(60 + 48 * math.sin(a - 0.09))} L{f(78 + 60 * math.cos(a))},{f(60 + 60 * math.sin(a))} '
        f'L{f(78 + 48 * math.cos(a + 0.09))},{f(60 + 48 * math.sin(a + 0.09))} Z"/>'
        for a in [i * math.pi / 7 for i in range(14)])
    cloud = cloud_path(150, 92, 128, 48, 7)
    return svg(221, 123, f'''
<circle cx="78" cy="60" r="58" fill="url(#glow)"/>
<g fill="#ffd34d" opacity="0.9">{rays}</g>
<circle cx="78" cy="60" r="40" fill="#ffd84f" stroke="#f0a92a" stroke-width="2.5"/>
<circle cx="70" cy="52" r="28" fill="#ffe47e"/>
<g fill="#c9dcea" transform="translate(0,3)">{cloud}</g>
<g fill="#ffffff" stroke="#9bb7cc" stroke-width="1.5">{cloud}</g>
<g fill="#ffffff">{cloud}</g>
''', defs='<radialGradient id="glow"><stop offset="0.6" stop-color="#fff2a8" stop-opacity="0.65"/><stop offset="1" stop-color="#fff2a8" stop-opacity="0"/></radialGradient>')


def moon_svg():
    return svg(96, 96, '''
<circle cx="48" cy="48" r="46" fill="url(#mglow)"/>
<circle cx="48" cy="48" r="30" fill="#f6f0d2" stroke="#d6caa0" stroke-width="1.5"/>
<circle cx="39" cy="40" r="6" fill="#e4dbb6"/>
<circle cx="57" cy="55" r="8" fill="#e4dbb6"/>
<circle cx="52" cy="34" r="3.5" fill="#e4dbb6"/>
<circle cx="40" cy="60" r="3" fill="#e4dbb6"/>
''', defs='<radialGradient id="mglow"><stop offset="0.55" stop-color="#fffbe6" stop-opacity="0.45"/><stop offset="1" stop-color="#fffbe6" stop-opacity="0"/></radialGradient>')


def circle_svg():
    return svg(10, 10, f'<circle cx="5" cy="5" r="3.6" fill="#ffffff" stroke="{INK}" stroke-width="1.3"/>'
                       f'<circle cx="5" cy="5" r="1.3" fill="#e0483a"/>')


def straw(rng, x0, x1, y0, y1, n):
    out = []
    for _ in range(n):
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        a = rng.uniform(-0.6, 0.6)
        l = rng.uniform(3, 7)
        out.append(f'<path d="M{f(x)},{f(y)} L{f(x + l * math.cos(a))},{f(y + l * math.sin(a))}"/>')
    return f'<g stroke="#b58a2e" stroke-width="0.8" stroke-linecap="round" opacity="0.8">{"".join(out)}</g>'


def target_svg():
    """The practice target, 100 x 150: a round painted face seen at three quarters (x 75 to 100,
    y 0 to 83, looking left towards the archer), on a wooden easel whose feet reach the ground at
    y 110. Arrows that strike are drawn over the face, so they look stuck in it."""
    rings = [("#fbf7ea", 1.0), ("#3a3a44", 0.8), ("#3d7fd3", 0.6), ("#d8463c", 0.4), ("#f4c542", 0.2)]
    face = "".join(f'<ellipse cx="87.5" cy="41.5" rx="{f(11.5 * r)}" ry="{f(40 * r)}" fill="{c}" '
                   f'stroke="{INK}" stroke-width="{0.7 if r < 1 else 1.4}"/>' for c, r in rings)
    return svg(100, 150, f'''
<ellipse cx="64" cy="111" rx="36" ry="3.5" fill="#1d2a12" opacity="0.22"/>
<g stroke="{INK}" stroke-width="1.4" stroke-linejoin="round">
  <path d="M80,64 L86,66 L66,110.5 L59.5,110.5 Z" fill="{WOOD}"/>
  <path d="M67,97 L98.5,97 L98.5,101 L65.2,101 Z" fill="{WOOD_DARK}"/>
  <path d="M92,70 L98.5,70 L98.5,110.5 L93,110.5 Z" fill="{WOOD_DARK}"/>
  <ellipse cx="90" cy="41.5" rx="9.5" ry="40.5" fill="{WOOD_DARK}"/>
</g>
{face}
<path d="M80,14 Q77.5,41.5 80,69" fill="none" stroke="#ffffff" stroke-width="1.2" opacity="0.5" stroke-linecap="round"/>
''')


def target_back_svg():
    """The straw boss behind the face, placed 3.5 right of the target and in front of the arrows,
    so that the heads of the arrows that struck disappear into the straw."""
    rng = random.Random(42)
    outline = "M0,3.5 L24,3.5 Q38.5,3.5 38.5,41.5 Q38.5,79.5 24,79.5 L0,79.5"
    return svg(40, 112, f'''
<g stroke="{INK}" stroke-width="1.4" stroke-linejoin="round">
  <path d="M6,72 L12.5,72 L30,110.5 L23.5,110.5 Z" fill="{WOOD}"/>
  <path d="{outline} Z" fill="#e3bd55" stroke="none"/>
</g>
<path d="M0,3.5 L24,3.5 Q31,3.5 34.5,14 L0,14 Z" fill="#f0d277" opacity="0.8"/>
{straw(rng, 1, 33, 6, 77, 90)}
<path d="M0,24 L36,24 M0,59 L36,59" stroke="#8a5a2a" stroke-width="2.2"/>
<path d="{outline}" fill="none" stroke="{INK}" stroke-width="1.4"/>
''')


# ---------------------------------------------------------------- banners and words

def ribbon(w, h, colour, dark, label, size, label_fill="#fff"):
    m = 3
    body = f'''
<path d="M{m},{f(h * 0.3)} L{f(w * 0.14)},{f(h * 0.3)} L{f(w * 0.14)},{f(h - m)} L{m},{f(h - m)} L{f(w * 0.07)},{f(h * 0.65)} Z" fill="{dark}" stroke="{INK}" stroke-width="2" stroke-linejoin="round"/>
<path d="M{w - m},{f(h * 0.3)} L{f(w * 0.86)},{f(h * 0.3)} L{f(w * 0.86)},{f(h - m)} L{w - m},{f(h - m)} L{f(w * 0.93)},{f(h * 0.65)} Z" fill="{dark}" stroke="{INK}" stroke-width="2" stroke-linejoin="round"/>
<rect x="{f(w * 0.1)}" y="{m}" width="{f(w * 0.8)}" height="{f(h * 0.76)}" rx="{f(h * 0.16)}" fill="{colour}" stroke="{INK}" stroke-width="2.4"/>
<rect x="{f(w * 0.1 + 5)}" y="{m + 4}" width="{f(w * 0.8 - 10)}" height="{f(h * 0.16)}" rx="{f(h * 0.08)}" fill="#ffffff" opacity="0.25"/>
{text(w / 2, m + h * 0.38 + size * 0.36, label, size, fill=label_fill, sw=4)}
'''
    return svg(w, h, body)


def tap_svg():
    return svg(190, 30, text(95, 21, "Tap to continue", 20, fill="#fffbe8", sw=4))


def title_svg():
    return svg(196, 74, f'''
<path d="M14,62 L176,50" stroke="{INK}" stroke-width="4.5" stroke-linecap="round"/>
<path d="M14,62 L176,50" stroke="{WOOD_LIGHT}" stroke-width="2.4" stroke-linecap="round"/>
<path d="M172,44 L190,49 L174,57 Z" fill="#b9c0c8" stroke="{INK}" stroke-width="1.8" stroke-linejoin="round"/>
<path d="M6,56 L22,56 L26,62 L22,68 L6,68 L10,62 Z" fill="#d8463c" stroke="{INK}" stroke-width="1.6" stroke-linejoin="round"/>
{text(99, 50, "Kestrin", 56, fill="url(#tg)", sw=6)}
<text x="99" y="50" font-family="{FONT}" font-weight="bold" font-size="56" text-anchor="middle" fill="none" stroke="#fff6c8" stroke-width="1" opacity="0.6">Kestrin</text>
''', defs=lingrad("tg", [(0, "#ffe27a"), (0.55, "#f6a83b"), (1, "#d9662a")]))


# ---------------------------------------------------------------- screens

def meadow_scene(W=480, H=320, horizon=228, seed=3):
    """The home screen's backdrop: soft sky, distant hills, a meadow."""
    rng = random.Random(seed)
    far = [(1, 10, 1.0), (2, 7, 2.4), (4, 3, 0.3)]
    mid = [(1, 8, 4.0), (3, 5, 1.1), (5, 2, 2.0)]
    mid_y = lambda x: horizon + 12 + periodic(x, W, mid)
    return f'''
<rect width="{W}" height="{H}" fill="url(#hsky)"/>
<ellipse cx="{W / 2}" cy="{horizon}" rx="{W}" ry="40" fill="#ffffff" opacity="0.35" filter="url(#hz)"/>
{hills(W, horizon - 8, far, "#a8cdc8", 0, H)}
{hills(W, horizon + 12, mid, "#8fc38a", 0, H)}
{trees(rng, W, mid_y, 6, "#6fae6a", "#5b7b4a", 14)}
{hills(W, horizon + 34, [(1, 4, 0.5), (2, 3, 2.2)], MEADOW_TOP, 0, H)}
<rect x="0" y="{horizon + 44}" width="{W}" height="{H - horizon - 44}" fill="url(#hgr)"/>
{blades(rng, W, 260, horizon + 46, H, ["#5c9a3b", "#74b24c", "#4d8a31"], 4, 9)}
'''


def meadow_defs():
    return (lingrad("hsky", [(0, "#5d9ad6"), (0.55, "#a6d5f2"), (0.75, "#dff1fa")]) +
            lingrad("hgr", [(0, MEADOW), (1, "#4f8d38")]) +
            '<filter id="hz" x="-20%" y="-100%" width="140%" height="300%"><feGaussianBlur stdDeviation="14"/></filter>')


def homebg_svg():
    return svg(480, 320, meadow_scene(), defs=meadow_defs())


def plank(x, y, w, h, label, size=17):
    return f'''
<rect x="{x + 1.5}" y="{y + 3}" width="{w - 3}" height="{h - 2}" rx="7" fill="#3a2410" opacity="0.35"/>
<rect x="{x + 1}" y="{y + 1}" width="{w - 2}" height="{h - 2}" rx="7" fill="url(#plank)" stroke="{INK}" stroke-width="2"/>
<path d="M{x + 10},{y + 7} L{x + w - 10},{y + 7}" stroke="#f3d29a" stroke-width="1.5" stroke-linecap="round" opacity="0.7"/>
<path d="M{x + 20},{y + h - 8} Q{x + w / 2},{y + h - 5} {x + w - 30},{y + h - 9}" stroke="{WOOD_DARK}" stroke-width="0.9" fill="none" opacity="0.6"/>
<circle cx="{x + 9}" cy="{y + h / 2}" r="2" fill="#6b4a2a" stroke="{INK}" stroke-width="0.8"/>
<circle cx="{x + w - 9}" cy="{y + h / 2}" r="2" fill="#6b4a2a" stroke="{INK}" stroke-width="0.8"/>
{text(x + w / 2, y + h / 2 + size * 0.36, label, size, fill="#fff8e4", stroke="#5a3413", sw=3.2)}
'''


def plank_defs():
    return lingrad("plank", [(0, "#e2b06d"), (0.5, "#c98f4c"), (1, "#a86f35")])


def archer(x, y, colour, mirror=False, scale=1.0):
    """A whole archer at rest for the menu pictures: body, arms, bow and arrow."""
    arm = arm_group(colour)
    bow = bow_group(colour, 10.5, 0.25)
    arr = arrow_group(colour)
    # The arms are posed as the match poses them: two 23-point segments from each shoulder, the back
    # arm's hand on the nocked arrow's tail, the front arm's hand on the grip, elbows bent down.
    def pose(shoulder, hand):
        dx, dy = hand[0] - shoulder[0], hand[1] - shoulder[1]
        phi = math.atan2(dy, dx)
        alpha = math.acos(min(1.0, math.hypot(dx, dy) / 46))
        return "".join(f'<g transform="translate({f(px)},{f(py)}) rotate({f(math.degrees(a))}) translate(-3,-5)">{arm}</g>'
                       for (px, py), a in ((shoulder, phi + alpha), (hand, phi + math.pi - alpha)))
    bow_x, bow_y = 32, -20
    nock = (bow_x + 10 + 1, bow_y + 49.5)
    grip = (bow_x + 20, bow_y + 53.5)
    inner = f'''
{pose((5, 32), nock)}
{pose((25, 32), grip)}
<g transform="translate(-7,0)">{body_group(colour)}</g>
<g transform="translate({bow_x},{bow_y})">{bow}<g transform="translate(10,47)">{arr}</g></g>
'''
    t = f"translate({x},{y}) scale({scale})" + (" scale(-1,1)" if mirror else "")
    return f'<g transform="{t}"><ellipse cx="13" cy="111" rx="22" ry="3.5" fill="#1d2a12" opacity="0.25"/>{inner}</g>'


def menu_scene(planks):
    """The menu's wooden frame: two posts, the boards hung on them, an archer either side and the grass."""
    posts = f'''
<g stroke="{INK}" stroke-width="2">
  <rect x="174" y="98" width="12" height="224" fill="url(#post)"/>
  <rect x="294" y="98" width="12" height="224" fill="url(#post)"/>
</g>
<path d="M170,100 L180,92 L190,100 Z M290,100 L300,92 L310,100 Z" fill="{WOOD_DARK}" stroke="{INK}" stroke-width="1.5" stroke-linejoin="round"/>
'''
    rng = random.Random(11)
    tufts = blades(rng, 480, 140, 300, 320, ["#5c9a3b", "#74b24c", "#4d8a31"], 6, 12)
    body = posts + planks + archer(60, 196, "red") + archer(420, 196, "blue", mirror=True) + tufts
    defs = plank_defs() + lingrad("post", [(0, "#8a5a2e"), (0.5, "#b07a42"), (1, "#7a4f26")], x2=1, y2=0)
    return svg(480, 320, body, defs=defs)


# The menu's boards, top to bottom: 168 x 31 at x 156, from y 119, 39 apart. The game lays its areas over them
# (shell/KSHomeScreen.cpp); five boards fit between the posts' tops and the grass only this close together.
MENU_BOARDS = ["Two Players", "Vs Computer", "Practice", "Online", "About"]
MENU_TOP, MENU_STEP, MENU_H = 119, 39, 31


def homescreen_svg():
    return menu_scene("".join(plank(156, MENU_TOP + i * MENU_STEP, 168, MENU_H, s)
                              for i, s in enumerate(MENU_BOARDS)))


# The computer's levels, top to bottom, with the line each board says of its level. The game lays its areas
# over these boards (shell/KSLevelPicker.cpp): 168 x 40 at x 156, from y 106, 48 apart.
LEVELS = [("Classic", "as it always was"), ("Easy", "for a first match"),
          ("Hard", "aims and corrects"), ("Master", "rarely misses")]
LEVEL_TOP, LEVEL_STEP, LEVEL_H = 106, 48, 40


def level_plank(x, y, w, h, name, line):
    """A menu board of the picker's: the level's name, and under it what the level is like."""
    return f'''
<rect x="{x + 1.5}" y="{y + 3}" width="{w - 3}" height="{h - 2}" rx="8" fill="#3a2410" opacity="0.35"/>
<rect x="{x + 1}" y="{y + 1}" width="{w - 2}" height="{h - 2}" rx="8" fill="url(#plank)" stroke="{INK}" stroke-width="2"/>
<path d="M{x + 12},{y + 6.5} L{x + w - 12},{y + 6.5}" stroke="#f3d29a" stroke-width="1.5" stroke-linecap="round" opacity="0.7"/>
<path d="M{x + 20},{y + h - 6} Q{x + w / 2},{y + h - 3.5} {x + w - 30},{y + h - 7}" stroke="{WOOD_DARK}" stroke-width="0.9" fill="none" opacity="0.5"/>
<circle cx="{x + 9}" cy="{y + h / 2}" r="2" fill="#6b4a2a" stroke="{INK}" stroke-width="0.8"/>
<circle cx="{x + w - 9}" cy="{y + h / 2}" r="2" fill="#6b4a2a" stroke="{INK}" stroke-width="0.8"/>
{text(x + w / 2, y + 19, name, 17, fill="#fff8e4", stroke="#5a3413", sw=3.2)}
{text(x + w / 2, y + 33, line, 11.5, fill="#4a2a0e", stroke=None, weight="bold")}
'''


def levels_svg():
    """The level picker's boards on the menu's frame, so that the menu turns into the picker in place."""
    planks = "".join(level_plank(156, LEVEL_TOP + i * LEVEL_STEP, 168, LEVEL_H, name, line)
                     for i, (name, line) in enumerate(LEVELS))
    return menu_scene(planks)


def levels_title_svg():
    """The picker's heading where the menu has its title: what is being picked."""
    return svg(240, 74, f'''
{text(120, 40, "Vs Computer", 36, fill="url(#lt)", sw=5)}
{text(120, 64, "How well should it shoot?", 14, fill="#fffbe8", stroke="#5a3413", sw=3.2)}
''', defs=lingrad("lt", [(0, "#ffe27a"), (0.55, "#f6a83b"), (1, "#d9662a")]))


def back_sign_svg():
    """The picker's way back to the menu, 78 x 26, where the menu has its quit board and in the same wood."""
    w, h = 78, 26
    arrow = (f'<path d="M24,12.5 L11,12.5 M16.5,7 L10.5,12.5 L16.5,18" fill="none" stroke="{INK}" stroke-width="4.6" '
             f'stroke-linecap="round" stroke-linejoin="round"/>'
             f'<path d="M24,12.5 L11,12.5 M16.5,7 L10.5,12.5 L16.5,18" fill="none" stroke="#fff8e4" stroke-width="2.4" '
             f'stroke-linecap="round" stroke-linejoin="round"/>')
    body = f'''
<rect x="1.5" y="3" width="{w - 3}" height="{h - 3.5}" rx="6" fill="#3a2410" opacity="0.35"/>
<rect x="1" y="1" width="{w - 2}" height="{h - 3}" rx="6" fill="url(#plank)" stroke="{INK}" stroke-width="2"/>
<path d="M8,6 L{w - 8},6" stroke="#f3d29a" stroke-width="1.3" stroke-linecap="round" opacity="0.7"/>
<circle cx="{w - 7}" cy="{f((h - 1) / 2)}" r="1.7" fill="#6b4a2a" stroke="{INK}" stroke-width="0.7"/>
{arrow}
{text(48, 17.8, "Back", 15, fill="#fff8e4", stroke="#5a3413", sw=3)}
'''
    return svg(w, h, body, defs=plank_defs())


def close_button(x, y, s):
    c = s / 2
    return f'''
<circle cx="{x + c}" cy="{y + c + 1.5}" r="{c - 2}" fill="#3a2410" opacity="0.3"/>
<circle cx="{x + c}" cy="{y + c}" r="{c - 2}" fill="#d8463c" stroke="{INK}" stroke-width="2.2"/>
<circle cx="{x + c - 3}" cy="{y + c - 4}" r="{c - 9}" fill="#ffffff" opacity="0.18"/>
<path d="M{x + c - 6.5},{y + c - 6.5} L{x + c + 6.5},{y + c + 6.5} M{x + c + 6.5},{y + c - 6.5} L{x + c - 6.5},{y + c + 6.5}" stroke="#fff8e4" stroke-width="4" stroke-linecap="round"/>
'''


def about_svg():
    lines = [
        ("Drag away from where you want to shoot,", 15),
        ("as if drawing the string. Let go to loose.", 15),
        ("A hit on the head costs 50, anywhere else 20.", 15),
        ("Two Players share one screen; Vs Computer", 15),
        ("asks how well it shoots; Practice has a target.", 15),
        ("The cog at the top right sets the sound,", 15),
        ("the bow or crossbow, and your colour.", 15),
    ]
    y = 108
    words = []
    for s, size in lines:
        words.append(text(240, y, s, size, fill="#4a2c12", stroke=None, weight="bold"))
        y += 24
    body = f'''
{meadow_scene()}
<rect width="480" height="320" fill="#1b2a44" opacity="0.35"/>
<path d="M52,30 Q240,18 428,30 L432,296 Q240,308 48,296 Z" fill="#f6e7c4" stroke="{INK}" stroke-width="2.5" stroke-linejoin="round"/>
<path d="M62,40 Q240,30 418,40 L421,287 Q240,297 59,287 Z" fill="none" stroke="#c8a46a" stroke-width="1.5" stroke-dasharray="6 4"/>
{text(240, 80, "About Kestrin", 30, fill="#f6a83b", sw=4.5)}
{''.join(words)}
{text(190, 282, "A duel of two archers, made with care.", 13, fill="#8a6238", stroke=None, weight="normal")}
{close_button(433, 5, 37)}
'''
    return svg(480, 320, body, defs=meadow_defs())


# ---------------------------------------------------------------- the menus' own pieces

def quit_sign_svg():
    """The home screen's quit board, 78 x 26: a small plank in the menu boards' wood, with a door."""
    w, h = 78, 26
    door = (f'<path d="M9,21 L9,8 Q9,5 12,5 L18,5 Q21,5 21,8 L21,21 Z" fill="#6b4a2a" stroke="{INK}" stroke-width="1.4" '
            f'stroke-linejoin="round"/>'
            f'<circle cx="18.2" cy="13.5" r="1.1" fill="#ffd34d"/>'
            f'<path d="M22,13 L29,13 M26,10 L29.2,13 L26,16" fill="none" stroke="#fff8e4" stroke-width="2" '
            f'stroke-linecap="round" stroke-linejoin="round"/>'
            f'<path d="M22,13 L29,13 M26,10 L29.2,13 L26,16" fill="none" stroke="{INK}" stroke-width="0.6" '
            f'stroke-linecap="round" stroke-linejoin="round" opacity="0.5"/>')
    body = f'''
<rect x="1.5" y="3" width="{w - 3}" height="{h - 3.5}" rx="6" fill="#3a2410" opacity="0.35"/>
<rect x="1" y="1" width="{w - 2}" height="{h - 3}" rx="6" fill="url(#plank)" stroke="{INK}" stroke-width="2"/>
<path d="M8,6 L{w - 8},6" stroke="#f3d29a" stroke-width="1.3" stroke-linecap="round" opacity="0.7"/>
<circle cx="{w - 7}" cy="{f((h - 1) / 2)}" r="1.7" fill="#6b4a2a" stroke="{INK}" stroke-width="0.7"/>
{door}
{text(51, 17.8, "Quit", 15, fill="#fff8e4", stroke="#5a3413", sw=3)}
'''
    return svg(w, h, body, defs=plank_defs())


def controls_button_svg():
    """The about screen's way to the controls page, 100 x 26, a button of the options overlay's kind."""
    w, h = 100, 26
    pad = (f'<g transform="translate(-3.5,0.5)">'
           f'<path d="M12,9.5 Q12,7.5 14.5,7.5 L25.5,7.5 Q28,7.5 28.5,10 L29.6,16.5 Q30,19 27.8,19 Q26.4,19 25.4,17 '
           f'L24.4,15.5 L15.6,15.5 L14.6,17 Q13.6,19 12.2,19 Q10,19 10.4,16.5 Z" fill="#fff8e4" stroke="#214f8c" '
           f'stroke-width="1.2" stroke-linejoin="round"/>'
           f'<path d="M14.2,11.5 L17.8,11.5 M16,9.7 L16,13.3" stroke="#214f8c" stroke-width="1.3" stroke-linecap="round"/>'
           f'<circle cx="23.4" cy="10.6" r="1.1" fill="#d8463c"/><circle cx="25.6" cy="12.8" r="1.1" fill="#3fae4f"/></g>')
    return svg(w, h, small_button(0, 0, w, h, "", "#3d7fd3", "#214f8c", pad) +
               text(60, 18.2, "Controls", 14, fill="#fff8e4", stroke="#214f8c", sw=3))


# The focus highlight is a bright blue ring with a pale glow, laid round whatever has the focus: not gold, which is
# the options overlay's mark of the chosen colour, so that the two never read as one. It is cut into eight
# pieces (four corners and four edges) that the game lays out round a frame of any size: the edges are the
# same all along, so stretching them changes nothing.
FOCUS_PIECE = 12   # the corners' size; the ring's line runs 6 in from the outside
FOCUS_SPAN = 2 * FOCUS_PIECE + 4


def focus_ring():
    s = FOCUS_SPAN
    r = f'x="6" y="6" width="{s - 12}" height="{s - 12}" rx="6"'
    return (f'<rect {r} fill="none" stroke="#a8e6ff" stroke-width="7" opacity="0.9" filter="url(#fglow)"/>'
            f'<rect {r} fill="none" stroke="{INK}" stroke-width="4"/>'
            f'<rect {r} fill="none" stroke="#3ea8ff" stroke-width="2.6"/>'
            f'<rect x="7.6" y="6.9" width="{s - 15.2}" height="1" rx="0.5" fill="#c8ecff" opacity="0.8"/>')


def focus_piece_svg(x, y, w, h):
    return svg(w, h, f'<g transform="translate({-x},{-y})">{focus_ring()}</g>',
               defs='<filter id="fglow" x="-0.5" y="-0.5" width="2" height="2"><feGaussianBlur stdDeviation="1.6"/></filter>')


def menu_pictures():
    c, s = FOCUS_PIECE, FOCUS_SPAN
    pieces = {
        "corner_tl": (0, 0, c, c), "corner_tr": (s - c, 0, c, c),
        "corner_bl": (0, s - c, c, c), "corner_br": (s - c, s - c, c, c),
        "edge_top": (c, 0, 4, c), "edge_bottom": (c, s - c, 4, c),
        "edge_left": (0, c, c, 4), "edge_right": (s - c, c, c, 4),
    }
    out = [
        ("home_screen/quit.png", "png", None, quit_sign_svg()),
        ("home_screen/controls.png", "png", None, controls_button_svg()),
        ("home_screen/levels.png", "png", None, levels_svg()),
        ("home_screen/levels-title.png", "png", None, levels_title_svg()),
        ("home_screen/back.png", "png", None, back_sign_svg()),
    ]
    for name, box in pieces.items():
        out.append((f"focus/{name}.png", "png", None, focus_piece_svg(*box)))
    return out


def loading_svg():
    body = f'''
{meadow_scene(seed=9)}
<rect width="480" height="320" fill="#ffffff" opacity="0.18"/>
{text(240, 150, "Kestrin", 44, fill="#f6a83b", sw=6)}
{text(240, 190, "Loading…", 20, fill="#fffbe8", sw=4)}
'''
    return svg(480, 320, body, defs=meadow_defs())


# ---------------------------------------------------------------- health bar

# The bar's outline is drawn over its fills, and the fills shrink from the right, so the groove
# that shows where health is gone has to be part of the outline picture: a translucent dark channel,
# deepest under the rim. The fills see the same channel over them, so their colours are picked
# brighter by just as much, and a full bar looks as it would without the groove.
GROOVE = (22, 14, 10)
GROOVE_ALPHA = [(0, 0.55), (0.16, 0.42), (0.36, 0.27), (0.55, 0.23), (0.74, 0.28), (0.9, 0.42), (1, 0.55)]
HEALTH = {"red": ("#ff8f80", "#e0402f", "#a52015"), "blue": ("#8fc4ff", "#3a7fdc", "#1d4e9a")}


def health_bounds_svg():
    stops = "".join(f'<stop offset="{o}" stop-color="#{bytes(GROOVE).hex()}" stop-opacity="{a}"/>' for o, a in GROOVE_ALPHA)
    return svg(192, 15, f'''
<rect x="1.5" y="1.5" width="189" height="12" rx="5.8" fill="url(#groove)"/>
<rect x="0.9" y="0.9" width="190.2" height="13.2" rx="6.4" fill="none" stroke="{INK}" stroke-width="1.8"/>
<rect x="2.4" y="2.2" width="187.2" height="10.6" rx="5.2" fill="none" stroke="#ffffff" stroke-width="0.8" opacity="0.4"/>
<path d="M8,3.9 L184,3.9" stroke="#ffffff" stroke-width="1.3" stroke-linecap="round" opacity="0.45"/>
''', defs=f'<linearGradient id="groove" x1="0" y1="0" x2="0" y2="1">{stops}</linearGradient>')


def health_fill_defs(c):
    """The fill's gradient, brightened so that under the groove it shows the colours of HEALTH."""
    hi, mid, lo = (tuple(int(h[i:i + 2], 16) for i in (1, 3, 5)) for h in HEALTH[c])

    def target(t):
        # hi at the top, mid at 0.45, lo at the bottom, as the bar looked before it had a groove.
        a, b, u = (hi, mid, t / 0.45) if t < 0.45 else (mid, lo, (t - 0.45) / 0.55)
        return [x + (y - x) * u for x, y in zip(a, b)]

    def groove(t):
        # The groove spans y 1.5 to 13.5 of the 15-point outline; the fill covers y 0 to 14.
        g = min(1, max(0, (t * 14 - 1.5) / 12))
        for (o0, a0), (o1, a1) in zip(GROOVE_ALPHA, GROOVE_ALPHA[1:]):
            if g <= o1:
                return a0 + (a1 - a0) * (g - o0) / (o1 - o0)
        return GROOVE_ALPHA[-1][1]

    stops = []
    for i in range(11):
        t = i / 10
        a = groove(t)
        want = target(t)
        # Where the groove is too dark to make up for in full, the whole colour is dimmed alike, so
        # the bar keeps its hue and only its rim reads deeper.
        top = max((v - a * k) / (1 - a) for v, k in zip(want, GROOVE))
        if top > 255:
            i = max(range(3), key=lambda j: want[j])
            dim = (255 * (1 - a) + a * GROOVE[i]) / want[i]
            want = [v * dim for v in want]
        col = [min(255, max(0, round((v - a * k) / (1 - a)))) for v, k in zip(want, GROOVE)]
        stops.append((f(t), "#" + bytes(col).hex()))
    return lingrad("hf", stops)


def health_middle_svg(c):
    # The gloss is the outline's: it lies on the glass of the groove, over full and empty alike.
    return svg(182, 14, '<rect width="182" height="14" fill="url(#hf)"/>', defs=health_fill_defs(c))


def health_tip_svg(c):
    # The rounded end follows the outline's corner (centre 7.3 points in, radius 6.4 to the middle of
    # its stroke), so no colour shows outside the outline.
    dy = math.sqrt(6.6 ** 2 - 2.3 ** 2)
    end = f'M5,{f(7 - dy)} A6.6,6.6 0 0 0 5,{f(7 + dy)} Z'
    return svg(5, 14, f'<path d="{end}" fill="url(#hf)"/>', defs=health_fill_defs(c))


# ---------------------------------------------------------------- options

def options_blur_svg():
    return svg(480, 320, '<rect width="480" height="320" fill="url(#veil)"/>',
               defs='<radialGradient id="veil" cx="0.5" cy="0.5" r="0.75"><stop offset="0" stop-color="#1d2a44" stop-opacity="0.45"/>'
                    '<stop offset="1" stop-color="#0e1524" stop-opacity="0.75"/></radialGradient>')


def small_button(x, y, w, h, label, colour, dark, icon=""):
    return f'''
<rect x="{x + 1}" y="{y + 2.5}" width="{w - 2}" height="{h - 2}" rx="8" fill="#3a2410" opacity="0.3"/>
<rect x="{x + 1}" y="{y + 1}" width="{w - 2}" height="{h - 2}" rx="8" fill="{colour}" stroke="{INK}" stroke-width="2"/>
<path d="M{x + 9},{y + 6} L{x + w - 9},{y + 6}" stroke="#ffffff" stroke-width="1.4" stroke-linecap="round" opacity="0.35"/>
{icon}
{text(x + w / 2 + (7 if icon else 0), y + h / 2 + 5.4, label, 15, fill="#fff8e4", stroke=dark, sw=3)}
'''


def boundingbox_svg():
    house = (f'<path d="M27,288.5 L34,282 L41,288.5 M29,287.5 L29,294 L39,294 L39,287.5" fill="none" '
             f'stroke="#fff8e4" stroke-width="2" stroke-linejoin="round" stroke-linecap="round"/>')
    cross = (f'<path d="M337,283.5 L345,291.5 M345,283.5 L337,291.5" stroke="#fff8e4" stroke-width="2.4" stroke-linecap="round"/>')
    body = f'''
<rect x="5" y="5" width="470" height="311" rx="18" fill="#3a2410" opacity="0.35"/>
<rect x="4" y="3" width="472" height="310" rx="18" fill="url(#frame)" stroke="{INK}" stroke-width="2.5"/>
<rect x="12" y="11" width="456" height="294" rx="12" fill="url(#parch)" stroke="#6b4422" stroke-width="1.5"/>
<path d="M30,110 L450,110 M30,184 L450,184" stroke="#c8a46a" stroke-width="1.5" stroke-dasharray="6 5"/>
<g fill="#8a5a2e" stroke="{INK}" stroke-width="0.8">
  <circle cx="14" cy="13" r="2.5"/><circle cx="466" cy="13" r="2.5"/><circle cx="14" cy="303" r="2.5"/><circle cx="466" cy="303" r="2.5"/>
</g>
{small_button(15, 275, 95, 25, "Home", "#4f9d4b", "#21612a", house)}
{small_button(325, 275, 95, 25, "Close", "#d8463c", "#8e2620", cross)}
'''
    defs = (lingrad("frame", [(0, "#c18c57"), (1, "#8a5a2e")]) +
            lingrad("parch", [(0, "#fbf0d4"), (1, "#f0dcae")]))
    return svg(480, 320, body, defs=defs)


def checkbox_svg():
    return svg(30, 30, f'''
<rect x="3" y="4.5" width="24" height="24" rx="5" fill="#3a2410" opacity="0.25"/>
<rect x="3" y="3" width="24" height="24" rx="5" fill="#fffdf4" stroke="{INK}" stroke-width="2"/>
<rect x="5.5" y="5.5" width="19" height="5" rx="2.5" fill="#e9dcc0" opacity="0.8"/>
''')


def tick_svg():
    d = "M7.5,15.5 L13,21.5 L24,6.5"
    return svg(30, 30, f'''
<path d="{d}" fill="none" stroke="{INK}" stroke-width="6" stroke-linecap="round" stroke-linejoin="round"/>
<path d="{d}" fill="none" stroke="#3fae4f" stroke-width="3.4" stroke-linecap="round" stroke-linejoin="round"/>
''')


KNOB = 24


def slider_svg():
    # The knob's left edge runs from 81 to 411 and it is 24 wide, so the groove spans 81 to 435.
    w = 330 + KNOB
    return svg(w, 12, f'''
<rect x="1" y="1.5" width="{w - 2}" height="9" rx="4.5" fill="#7a5634" stroke="{INK}" stroke-width="1.6"/>
<rect x="4" y="3" width="{w - 8}" height="3" rx="1.5" fill="#3a2410" opacity="0.45"/>
''')


def knob_svg():
    c = KNOB / 2
    return svg(KNOB, KNOB, f'''
<circle cx="{c}" cy="{c + 1}" r="{c - 1.5}" fill="#3a2410" opacity="0.3"/>
<circle cx="{c}" cy="{c}" r="{c - 2}" fill="url(#kg)" stroke="{INK}" stroke-width="2"/>
<circle cx="{c - 3}" cy="{c - 3}" r="3.2" fill="#ffffff" opacity="0.45"/>
''', defs=lingrad("kg", [(0, "#ffe27a"), (1, "#e08a2a")]))


def swatch_svg(c, on):
    """A colour chip with the archer's head in that colour; "on" adds a gold ring and a tick."""
    p = PALETTE[c]
    w, h = 68, 38
    ring = (f'<rect x="1.5" y="1.5" width="{w - 3}" height="{h - 3}" rx="10" fill="none" stroke="#ffc832" stroke-width="3"/>'
            if on else "")
    check = (f'<circle cx="{w - 13}" cy="{h / 2 - 1.5}" r="7.5" fill="#fffdf4" stroke="{INK}" stroke-width="1.4"/>'
             f'<path d="M{w - 16.8},{h / 2 - 1.5} L{w - 13.6},{h / 2 + 1.8} L{w - 8.8},{h / 2 - 5}" fill="none" stroke="#3fae4f" '
             f'stroke-width="2.3" stroke-linecap="round" stroke-linejoin="round"/>' if on else "")
    veil = "" if on else f'<rect x="4" y="4" width="{w - 8}" height="{h - 9}" rx="8" fill="#f6e7c4" opacity="0.35"/>'
    return svg(w, h, f'''
<rect x="4" y="5.5" width="{w - 8}" height="{h - 9}" rx="8" fill="#3a2410" opacity="0.25"/>
<rect x="4" y="4" width="{w - 8}" height="{h - 9}" rx="8" fill="{p['main']}" stroke="{INK}" stroke-width="2"/>
<rect x="8" y="7" width="{w - 16}" height="6" rx="3" fill="#ffffff" opacity="0.25"/>
<g clip-path="url(#head)"><g transform="translate(9,5.5) scale(0.92)">{body_group(c)}</g></g>
{veil}{ring}{check}
''', defs=f'<clipPath id="head"><rect x="4" y="4" width="{w - 8}" height="{h - 9.5}" rx="8"/></clipPath>')


def options_button_svg():
    teeth = "".join(
        f'<rect x="13" y="3.2" width="4" height="5" rx="1" transform="rotate({a} 15 15)"/>' for a in range(0, 360, 45))
    return svg(30, 30, f'''
<circle cx="15" cy="16" r="13" fill="#3a2410" opacity="0.3"/>
<circle cx="15" cy="15" r="13" fill="url(#ob)" stroke="{INK}" stroke-width="1.8"/>
<g fill="#fff8e4" stroke="{INK}" stroke-width="0.9">{teeth}<circle cx="15" cy="15" r="7"/></g>
<circle cx="15" cy="15" r="2.8" fill="#b07a42" stroke="{INK}" stroke-width="0.9"/>
''', defs=lingrad("ob", [(0, "#d9a766"), (1, "#8a5a2e")]))


def word_svg(w, h, s, size, anchor="start"):
    x = 2 if anchor == "start" else w / 2
    return svg(w, h, text(x, h / 2 + size * 0.36, s, size, fill="#7a3f14", stroke="#fff6dc", sw=3, anchor=anchor))


# ---------------------------------------------------------------- the controls page
#
# The page that shows how to play with the mouse, the keys and a controller. Its words are the game's
# labels, set over these pictures, so the pictures hold shapes only: the board, key caps without
# letters, the pad of each maker with its own face buttons, and the small button icons of the rows.

CONTROLS_INK = "#4a2c12"
KEY_TOP = "#fffdf6"
KEY_SIDE = "#d8ccb6"
PAD_BODY = "#ece7dd"
PAD_SHADE = "#cfc6b6"
PAD_DARK = "#43434c"
XBOX_FACE = {"A": "#3fae4f", "B": "#d8463c", "X": "#3d7fd3", "Y": "#f4c542"}
PLAYSTATION_FACE = {"cross": "#7fb2f0", "circle": "#f2786b", "square": "#f2a2c8", "triangle": "#63c27a"}


def controls_board_svg():
    """The whole page: a dimmed view of what lies below, the wooden board, and three cards: the mouse
    along the top beside the title, the keyboard on the left and the controller on the right."""
    card = lambda x, y, w, h: (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="10" fill="#fffaf0" '
                               f'fill-opacity="0.7" stroke="#c8a46a" stroke-width="1.5"/>')
    body = f'''
<rect width="480" height="320" fill="#101a2c" opacity="0.55"/>
<rect x="5" y="5" width="470" height="313" rx="18" fill="#3a2410" opacity="0.35"/>
<rect x="4" y="3" width="472" height="313" rx="18" fill="url(#cframe)" stroke="{INK}" stroke-width="2.5"/>
<rect x="12" y="11" width="456" height="297" rx="12" fill="url(#cparch)" stroke="#6b4422" stroke-width="1.5"/>
<g fill="#8a5a2e" stroke="{INK}" stroke-width="0.8">
  <circle cx="14" cy="13" r="2.5"/><circle cx="14" cy="306" r="2.5"/><circle cx="466" cy="306" r="2.5"/>
</g>
{card(150, 16, 274, 48)}
{card(18, 70, 219, 232)}
{card(243, 70, 219, 232)}
'''
    defs = (lingrad("cframe", [(0, "#c18c57"), (1, "#8a5a2e")]) +
            lingrad("cparch", [(0, "#fbf0d4"), (1, "#f0dcae")]))
    return svg(480, 320, body, defs=defs)


def controls_close_svg():
    return svg(37, 37, close_button(0, 0, 37))


def controls_mouse_svg():
    """The mouse at the end of a drag: pressed at the ring, pulled down and back to where it is now,
    and the shot flying the other way, as a string pulled back sends the arrow forward."""
    return svg(80, 46, f'''
<path d="M58,14 L74,5" stroke="{CONTROLS_INK}" stroke-width="1.6" stroke-dasharray="3 2.5" stroke-linecap="round" opacity="0.7"/>
<path d="M70.5,3 L77,3.5 L73.5,9 Z" fill="{CONTROLS_INK}" opacity="0.7"/>
<circle cx="55" cy="16" r="4.2" fill="none" stroke="#d8463c" stroke-width="1.8"/>
<path d="M51,20 Q44,30 33,31" fill="none" stroke="{INK}" stroke-width="5" stroke-linecap="round"/>
<path d="M51,20 Q44,30 33,31" fill="none" stroke="#f6a83b" stroke-width="3" stroke-linecap="round"/>
<path d="M36,25.5 L28.5,31.5 L37,36 Z" fill="#f6a83b" stroke="{INK}" stroke-width="1.3" stroke-linejoin="round"/>
<path d="M14,3 Q14,12 16,15" fill="none" stroke="{INK}" stroke-width="1.2"/>
<path d="M4,26 Q4,14 16,14 Q28,14 28,26 L28,34 Q28,45 16,45 Q4,45 4,34 Z" fill="{KEY_TOP}" stroke="{INK}" stroke-width="1.6"/>
<path d="M4,26 Q4,14 16,14 L16,27 L4,27 Z" fill="#f6a83b" stroke="{INK}" stroke-width="1.3" stroke-linejoin="round"/>
<path d="M16,14 L16,27 M4,27 L28,27" stroke="{INK}" stroke-width="1.3"/>
<rect x="14.6" y="17" width="2.8" height="6" rx="1.4" fill="{PAD_DARK}"/>
<path d="M8,38 Q10,42 15,43" fill="none" stroke="{KEY_SIDE}" stroke-width="1.4" stroke-linecap="round"/>
''')


def key_cap(x, y, w, h=17, glyph=""):
    """A key cap seen from above: its top face and the lip below it, the glyph (if any) on the top."""
    return f'''
<rect x="{f(x + 0.7)}" y="{f(y + 0.7)}" width="{f(w - 1.4)}" height="{f(h - 1.4)}" rx="3.5" fill="{KEY_SIDE}" stroke="{INK}" stroke-width="1.2"/>
<rect x="{f(x + 2.2)}" y="{f(y + 1.6)}" width="{f(w - 4.4)}" height="{f(h - 5.4)}" rx="2.4" fill="url(#keytop)"/>
{glyph}
'''


def key_defs():
    return lingrad("keytop", [(0, "#ffffff"), (1, "#efe7d8")])


def controls_key_svg(w):
    return svg(w, 17, key_cap(0, 0, w), defs=key_defs())


# The arrow keys as a keyboard has them: up above down, left and right beside it (17 points a key, 2 apart).
ARROW_KEYS = [(19, 0), (0, 19), (19, 19), (38, 19)]


def controls_arrow_keys_svg():
    caps = []
    for (x, y), turn in zip(ARROW_KEYS, (0, 270, 180, 90)):
        cx, cy = x + 8.5, y + 7.3
        glyph = (f'<path d="M{f(cx)},{f(cy - 4)} L{f(cx + 4)},{f(cy + 2.2)} L{f(cx - 4)},{f(cy + 2.2)} Z" '
                 f'fill="{INK}" stroke="{INK}" stroke-width="0.8" stroke-linejoin="round" '
                 f'transform="rotate({turn} {f(cx)} {f(cy)})"/>')
        caps.append(key_cap(x, y, 17, glyph=glyph))
    return svg(55, 36, "".join(caps), defs=key_defs())


def stick_shape(cx, cy, r):
    return (f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{PAD_DARK}" stroke="{INK}" stroke-width="1"/>'
            f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r * 0.68)}" fill="#5d5d68" stroke="#2b2b31" stroke-width="0.8"/>'
            f'<circle cx="{f(cx - r * 0.2)}" cy="{f(cy - r * 0.25)}" r="{f(r * 0.28)}" fill="#ffffff" opacity="0.25"/>')


def dpad_shape(cx, cy, s):
    a, b = s * 0.33, s
    d = (f'M{f(cx - a)},{f(cy - b)} L{f(cx + a)},{f(cy - b)} L{f(cx + a)},{f(cy - a)} L{f(cx + b)},{f(cy - a)} '
         f'L{f(cx + b)},{f(cy + a)} L{f(cx + a)},{f(cy + a)} L{f(cx + a)},{f(cy + b)} L{f(cx - a)},{f(cy + b)} '
         f'L{f(cx - a)},{f(cy + a)} L{f(cx - b)},{f(cy + a)} L{f(cx - b)},{f(cy - a)} L{f(cx - a)},{f(cy - a)} Z')
    return (f'<path d="{d}" fill="{PAD_DARK}" stroke="{INK}" stroke-width="1" stroke-linejoin="round"/>'
            f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(a * 0.6)}" fill="#2b2b31"/>')


def playstation_glyph(shape, cx, cy, r, colour, sw):
    if shape == "cross":
        return (f'<path d="M{f(cx - r)},{f(cy - r)} L{f(cx + r)},{f(cy + r)} M{f(cx + r)},{f(cy - r)} L{f(cx - r)},{f(cy + r)}" '
                f'stroke="{colour}" stroke-width="{f(sw)}" stroke-linecap="round"/>')
    if shape == "circle":
        return f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r * 1.05)}" fill="none" stroke="{colour}" stroke-width="{f(sw)}"/>'
    if shape == "square":
        return (f'<rect x="{f(cx - r * 0.95)}" y="{f(cy - r * 0.95)}" width="{f(r * 1.9)}" height="{f(r * 1.9)}" '
                f'fill="none" stroke="{colour}" stroke-width="{f(sw)}" stroke-linejoin="round"/>')
    return (f'<path d="M{f(cx)},{f(cy - r * 1.1)} L{f(cx + r * 1.1)},{f(cy + r * 0.8)} L{f(cx - r * 1.1)},{f(cy + r * 0.8)} Z" '
            f'fill="none" stroke="{colour}" stroke-width="{f(sw)}" stroke-linejoin="round"/>')


def face_button(layout, name, cx, cy, r, size):
    """One face button as the maker marks it: Xbox letters on coloured caps, PlayStation shapes on dark
    caps, Nintendo letters on dark caps."""
    if layout == "xbox":
        cap = XBOX_FACE[name]
        glyph = text(cx, cy + size * 0.36, name, size, fill="#ffffff", stroke=None)
    elif layout == "playstation":
        cap = PAD_DARK
        glyph = playstation_glyph(name, cx, cy, r * 0.45, PLAYSTATION_FACE[name], max(1, r * 0.2))
    else:
        cap = PAD_DARK
        glyph = text(cx, cy + size * 0.36, name, size, fill="#ffffff", stroke=None)
    return (f'<circle cx="{f(cx)}" cy="{f(cy + r * 0.12)}" r="{f(r)}" fill="#2b2b31" opacity="0.35"/>'
            f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{cap}" stroke="{INK}" stroke-width="{f(max(0.9, r * 0.14))}"/>'
            f'<path d="M{f(cx - r * 0.72)},{f(cy - r * 0.3)} Q{f(cx - r * 0.6)},{f(cy - r * 0.68)} {f(cx - r * 0.22)},{f(cy - r * 0.76)}" '
            f'fill="none" stroke="#ffffff" stroke-width="{f(max(0.6, r * 0.14))}" stroke-linecap="round" opacity="0.35"/>'
            + glyph)


# The four face buttons of each layout, top, right, bottom, left: Xbox has A at the bottom, PlayStation
# the cross, Nintendo B at the bottom and A on the right.
FACE_ORDER = {
    "xbox": ["Y", "B", "A", "X"],
    "playstation": ["triangle", "circle", "cross", "square"],
    "nintendo": ["X", "A", "B", "Y"],
}


def controls_pad_svg(layout):
    """A controller seen from the front, 104 x 64. Xbox and Nintendo pads have the left stick above the
    D-pad and the right stick below the face buttons; a PlayStation pad has the D-pad on top and both
    sticks low in the middle, with the touch pad between the grips."""
    body = ("M26,9 Q52,5 78,9 Q95,11 99.5,31 Q103.5,52 95.5,58.5 Q86,64.5 78,53 L71,44 Q52,41.5 33,44 "
            "L26,53 Q18,64.5 8.5,58.5 Q0.5,52 4.5,31 Q9,11 26,9 Z")
    parts = [
        f'<path d="M20,10 Q22,3.5 32,4 L38,4.5 Q40,6 39,8.5 Z" fill="{PAD_SHADE}" stroke="{INK}" stroke-width="1.1" stroke-linejoin="round"/>',
        f'<path d="M84,10 Q82,3.5 72,4 L66,4.5 Q64,6 65,8.5 Z" fill="{PAD_SHADE}" stroke="{INK}" stroke-width="1.1" stroke-linejoin="round"/>',
        f'<path d="{body}" fill="{PAD_BODY}" stroke="{INK}" stroke-width="1.5" stroke-linejoin="round"/>',
        f'<path d="M9,52 Q8,36 14,24" fill="none" stroke="{PAD_SHADE}" stroke-width="2.2" stroke-linecap="round"/>',
        f'<path d="M95,52 Q96,36 90,24" fill="none" stroke="{PAD_SHADE}" stroke-width="2.2" stroke-linecap="round"/>',
    ]
    if layout == "playstation":
        dpad, face, lstick, rstick = (24, 25), (80, 25), (40, 41), (64, 41)
        parts.append(f'<rect x="39.5" y="11" width="25" height="16" rx="3" fill="{PAD_SHADE}" stroke="{INK}" stroke-width="1"/>')
        parts.append(f'<rect x="34" y="12" width="3" height="6" rx="1.3" fill="{PAD_DARK}"/>')
        parts.append(f'<rect x="67" y="12" width="3" height="6" rx="1.3" fill="{PAD_DARK}"/>')
        parts.append(f'<circle cx="52" cy="33" r="2.2" fill="{PAD_DARK}"/>')
    else:
        lstick, dpad, face, rstick = (25, 24), (38, 40), (79, 24), (66, 40)
        if layout == "xbox":
            parts.append(f'<circle cx="52" cy="15" r="4" fill="{PAD_DARK}" stroke="{INK}" stroke-width="0.9"/>'
                         f'<circle cx="52" cy="15" r="2" fill="#7fcb84"/>')
            parts.append(f'<circle cx="45" cy="24" r="2.4" fill="{PAD_DARK}"/><circle cx="59" cy="24" r="2.4" fill="{PAD_DARK}"/>')
        else:
            parts.append(f'<path d="M43,22 L47,22" stroke="{PAD_DARK}" stroke-width="1.6" stroke-linecap="round"/>'
                         f'<path d="M57,22 L61,22 M59,20 L59,24" stroke="{PAD_DARK}" stroke-width="1.6" stroke-linecap="round"/>')
            parts.append(f'<circle cx="52" cy="31" r="2.4" fill="{PAD_DARK}"/>')
    parts.append(stick_shape(*lstick, 6.5))
    parts.append(stick_shape(*rstick, 6.5))
    parts.append(dpad_shape(*dpad, 6.5))
    fx, fy = face
    for name, (dx, dy) in zip(FACE_ORDER[layout], ((0, -7), (7, 0), (0, 7), (-7, 0))):
        parts.append(face_button(layout, name, fx + dx, fy + dy, 3.9, 5.6))
    return svg(104, 64, "".join(parts))


def controls_face_svg(layout, name):
    """A face button alone, 18 x 18, for the rows that say what it does."""
    return svg(18, 18, face_button(layout, name, 9, 8.6, 7.6, 11))


def controls_stick_svg():
    return svg(18, 18, stick_shape(9, 9, 7.6))


def controls_dpad_svg():
    return svg(18, 18, dpad_shape(9, 9, 8))


def controls_shoulder_svg(w, h, trigger):
    """A shoulder button (a bar) or a trigger (taller, rounded on top), without its name."""
    if trigger:
        shape = (f'<path d="M1.5,{h - 1.5} L1.5,7 Q1.5,1.2 9,1.2 L{w - 9},1.2 Q{w - 1.5},1.2 {w - 1.5},7 '
                 f'L{w - 1.5},{h - 1.5} Z" fill="{PAD_SHADE}" stroke="{INK}" stroke-width="1.2" stroke-linejoin="round"/>')
    else:
        shape = (f'<rect x="1" y="1" width="{w - 2}" height="{h - 2}" rx="{f((h - 2) / 2)}" fill="{PAD_SHADE}" '
                 f'stroke="{INK}" stroke-width="1.2"/>')
    return svg(w, h, shape + f'<path d="M6,3.4 L{w - 6},3.4" stroke="#ffffff" stroke-width="1" stroke-linecap="round" opacity="0.6"/>')


def controls_pill_svg(w, h):
    """The small middle buttons (Start and Back, by whatever name the maker gives them), without the name."""
    return svg(w, h, f'<rect x="1" y="1" width="{w - 2}" height="{h - 2}" rx="{f((h - 2) / 2)}" fill="{PAD_DARK}" '
                     f'stroke="{INK}" stroke-width="1.1"/>'
                     f'<path d="M6,3.4 L{w - 6},3.4" stroke="#ffffff" stroke-width="0.9" stroke-linecap="round" opacity="0.3"/>')


def controls_pictures():
    out = [
        ("controls/board.png", "png", None, controls_board_svg()),
        ("controls/close.png", "png", None, controls_close_svg()),
        ("controls/mouse.png", "png", None, controls_mouse_svg()),
        ("controls/key.png", "png", None, controls_key_svg(17)),
        ("controls/key_wide.png", "png", None, controls_key_svg(26)),
        ("controls/key_wider.png", "png", None, controls_key_svg(34)),
        ("controls/key_space.png", "png", None, controls_key_svg(44)),
        ("controls/arrow_keys.png", "png", None, controls_arrow_keys_svg()),
        ("controls/stick.png", "png", None, controls_stick_svg()),
        ("controls/dpad.png", "png", None, controls_dpad_svg()),
        ("controls/shoulder.png", "png", None, controls_shoulder_svg(24, 14, False)),
        ("controls/trigger.png", "png", None, controls_shoulder_svg(24, 17, True)),
        ("controls/pill.png", "png", None, controls_pill_svg(44, 15)),
    ]
    for layout in ("xbox", "playstation", "nintendo"):
        out.append((f"controls/pad_{layout}.png", "png", None, controls_pad_svg(layout)))
    for layout, names in (("xbox", ("A", "B")), ("playstation", ("cross", "circle")), ("nintendo", ("A", "B"))):
        for name in names:
            out.append((f"controls/{layout}_{name.lower()}.png", "png", None, controls_face_svg(layout, name)))
    return out


# ---------------------------------------------------------------- the prompt after a match
#
# "Tap to continue" speaks to the mouse and the finger. Players on the keys or a controller are told their own
# button in the same lettering: "Press", the button as the controls page draws it, "to continue". Each picture
# is as tall as the tapped one and as wide as its words and button, with the same margin on both sides, so the
# game centres it where the tapped one goes.

PROMPT_H = 30
PROMPT_SIZE = 20
PROMPT_BASELINE = 21
PROMPT_MARGIN = 7    # from the picture's edge to the outline of the first and last letter
PROMPT_GAP = 5       # between the words' outline and the button
# The words' widths in Comic Neue Bold at 20 points, outline included, as rsvg sets them, and how far the outline
# reaches left of where each starts.
PRESS_W, PRESS_LEAD = 47.5, 0.5
CONTINUE_W, CONTINUE_LEAD = 101, 2.5


def prompt_svg(button, button_w, defs=""):
    """'Press <button> to continue'; `button(x)` draws the button with its left edge at x."""
    bx = PROMPT_MARGIN + PRESS_W + PROMPT_GAP
    after = bx + button_w + PROMPT_GAP
    w = math.ceil(after + CONTINUE_W + PROMPT_MARGIN)
    # What the width rounds up is shared between the two margins.
    shift = (w - (after + CONTINUE_W + PROMPT_MARGIN)) / 2
    words = (text(shift + PROMPT_MARGIN + PRESS_LEAD, PROMPT_BASELINE, "Press", PROMPT_SIZE, fill="#fffbe8", sw=4,
                  anchor="start") +
             text(shift + after + CONTINUE_LEAD, PROMPT_BASELINE, "to continue", PROMPT_SIZE, fill="#fffbe8", sw=4,
                  anchor="start"))
    return svg(w, PROMPT_H, words + button(shift + bx), defs=defs)


def prompt_keys_svg():
    """Enter on the controls page's widest letter cap, drawn larger to stand beside the words."""
    cap_w, zoom = 34, 1.35
    top = (PROMPT_H - 17 * zoom) / 2

    def cap(x):
        # The name sits on the cap's top face, above its lip, in the controls page's key lettering.
        name = text(cap_w / 2, 11, "Enter", 10, fill=INK, stroke=None)
        return (f'<g transform="translate({f(x)},{f(top)}) scale({zoom})">'
                + key_cap(0, 0, cap_w, glyph=name) + '</g>')
    return prompt_svg(cap, cap_w * zoom, defs=key_defs())


def prompt_pad_svg(layout, name):
    """The face button that looses and picks, as the controller in use marks it."""
    r, rim = 11, 0.8   # the cap's outline reaches `rim` beyond its radius

    def button(x):
        # The cap's shadow hangs a little below it; the pair is centred on the words' height.
        return face_button(layout, name, x + rim + r, PROMPT_H / 2 - 0.8, r, 16)
    return prompt_svg(button, 2 * (r + rim))


def prompt_pictures():
    return [
        ("continue-keys.png", "png", None, prompt_keys_svg()),
        ("continue-xbox.png", "png", None, prompt_pad_svg("xbox", "A")),
        ("continue-playstation.png", "png", None, prompt_pad_svg("playstation", "cross")),
        ("continue-nintendo.png", "png", None, prompt_pad_svg("nintendo", "A")),
    ]


# ---------------------------------------------------------------- the online page

# The online page's layout, which online/KSOnlinePage.cpp lays its buttons, box and rows over: the
# host's card on the left, the joiner's on the right, the message along the bottom.
ONLINE_HOST_CARD = (20, 62, 176, 216)
ONLINE_JOIN_CARD = (204, 62, 256, 216)


def online_board_svg():
    """The page's two cards of parchment on the meadow, each with its heading, and the heading of the list of
    games found nearby."""
    def card(x, y, w, h, heading):
        return f'''
<rect x="{x + 1.5}" y="{y + 3}" width="{w}" height="{h}" rx="12" fill="#3a2410" opacity="0.3"/>
<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="12" fill="url(#ocard)" stroke="{INK}" stroke-width="2.2"/>
<rect x="{x + 6}" y="{y + 6}" width="{w - 12}" height="{h - 12}" rx="8" fill="none" stroke="#c8a46a" stroke-width="1.2" stroke-dasharray="6 4"/>
{text(x + w / 2, y + 24, heading, 16, fill="#f6a83b", sw=3.2)}
'''
    hx, hy, hw, hh = ONLINE_HOST_CARD
    jx, jy, jw, jh = ONLINE_JOIN_CARD
    body = (card(hx, hy, hw, hh, "Host a game") + card(jx, jy, jw, jh, "Join a game") +
            text(jx + 14, jy + 90, "Games on this network", 11.5, fill="#8a6238", stroke=None, anchor="start"))
    return svg(480, 320, body, defs=lingrad("ocard", [(0, "#fbf0d4"), (1, "#f0dcae")]))


def online_title_svg():
    return svg(240, 52, text(120, 38, "Play Online", 34, fill="url(#ot)", sw=5),
               defs=lingrad("ot", [(0, "#ffe27a"), (0.55, "#f6a83b"), (1, "#d9662a")]))


def online_button_svg(w, h, label, size=17):
    """A button of the page: a small board of the menu's wood."""
    return svg(w, h, plank(0, 0, w, h, label, size), defs=plank_defs())


def online_textbox_svg(w, h):
    """The box a player types an address or a room code into: a pale inset field in a wooden rim."""
    return svg(w, h, f'''
<rect x="1" y="1" width="{w - 2}" height="{h - 2}" rx="7" fill="url(#plank)" stroke="{INK}" stroke-width="2"/>
<rect x="5" y="5" width="{w - 10}" height="{h - 10}" rx="4" fill="#fffdf6" stroke="#6b4422" stroke-width="1.2"/>
<path d="M7,8 L{w - 7},8" stroke="#d8ccb6" stroke-width="1.5" stroke-linecap="round"/>
''', defs=plank_defs())


def online_game_row_svg(w, h):
    """A game found on the local network, as a row to tap: a light strip with a little tower sending waves."""
    return svg(w, h, f'''
<rect x="1" y="1.5" width="{w - 2}" height="{h - 3}" rx="6" fill="#fffaf0" stroke="#8a6238" stroke-width="1.3"/>
<path d="M10,{h - 5} L13,9 L16,{h - 5} M11.2,{h - 9} L14.8,{h - 9}" fill="none" stroke="#3d7fd3" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>
<circle cx="13" cy="7.5" r="1.6" fill="#3d7fd3"/>
<path d="M8.5,4.5 Q6.5,7.5 8.5,10.5 M17.5,4.5 Q19.5,7.5 17.5,10.5" fill="none" stroke="#3d7fd3" stroke-width="1.1" stroke-linecap="round"/>
<path d="M{w - 14},{h / 2 - 4} L{w - 9},{h / 2} L{w - 14},{h / 2 + 4}" fill="none" stroke="#8a6238" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>
''')


def online_picker_svg(w, h):
    """The board behind the controller's letter picker: the menu's wood round a strip of parchment."""
    return svg(w, h, f'''
<rect x="2" y="3.5" width="{w - 3}" height="{h - 4}" rx="12" fill="#3a2410" opacity="0.35"/>
<rect x="1" y="1" width="{w - 3}" height="{h - 4}" rx="12" fill="url(#pframe)" stroke="{INK}" stroke-width="2.2"/>
<rect x="7" y="7" width="{w - 15}" height="{h - 16}" rx="7" fill="#f6e7c4" stroke="#6b4422" stroke-width="1.2"/>
''', defs=lingrad("pframe", [(0, "#c18c57"), (1, "#8a5a2e")]))


def online_key_svg(w, h, glyph=""):
    """A key cap of the picker; its letter is the game's own writing, so one cap serves every key."""
    return svg(w, h, key_cap(0, 0, w, h, glyph), defs=key_defs())


def online_backspace_svg(w, h):
    cx, cy = w / 2, (h - 3) / 2
    glyph = (f'<path d="M{f(cx - 9)},{f(cy)} L{f(cx - 4)},{f(cy - 5)} L{f(cx + 9)},{f(cy - 5)} L{f(cx + 9)},{f(cy + 5)} '
             f'L{f(cx - 4)},{f(cy + 5)} Z" fill="none" stroke="{INK}" stroke-width="1.5" stroke-linejoin="round"/>'
             f'<path d="M{f(cx - 1)},{f(cy - 2.5)} L{f(cx + 4)},{f(cy + 2.5)} M{f(cx + 4)},{f(cy - 2.5)} L{f(cx - 1)},{f(cy + 2.5)}" '
             f'stroke="{INK}" stroke-width="1.5" stroke-linecap="round"/>')
    return online_key_svg(w, h, glyph)


def online_pictures():
    return [
        ("online/board.png", "png", None, online_board_svg()),
        ("online/title.png", "png", None, online_title_svg()),
        ("online/host.png", "png", None, online_button_svg(136, 34, "Host")),
        ("online/cancel.png", "png", None, online_button_svg(136, 34, "Cancel")),
        ("online/join.png", "png", None, online_button_svg(66, 34, "Join")),
        ("online/textbox.png", "png", None, online_textbox_svg(160, 34)),
        ("online/game.png", "png", None, online_game_row_svg(232, 24)),
        ("online/picker.png", "png", None, online_picker_svg(340, 132)),
        ("online/key.png", "png", None, online_key_svg(30, 26)),
        ("online/key_backspace.png", "png", None, online_backspace_svg(62, 26)),
        ("online/key_ok.png", "png", None, online_key_svg(94, 26)),
    ]


# ---------------------------------------------------------------- the list

def pictures():
    """(relative path, kind, background for JPEG, svg text) of every picture the game loads."""
    out = [
        ("loading.png", "png", None, loading_svg()),
        ("background.jpg", "jpg", "#e4f4fa", sky_svg()),
        ("background_bottom.jpg", "jpg", MEADOW, ground_svg()),
        ("sunwithcloud.png", "png", None, sun_svg()),
        ("moon.png", "png", None, moon_svg()),
        ("circle.png", "png", None, circle_svg()),
        ("popupplayer1.png", "png", None, ribbon(220, 64, "#d8463c", "#8e2620", "Player 1", 30)),
        ("popupplayer2.png", "png", None, ribbon(220, 64, "#3d7fd3", "#214f8c", "Player 2", 30)),
        # Online, each side sees whose turn it is from where it sits: green for the player here, slate for the
        # one far away, neither of the figures' own colours, which either side may play.
        ("yourturn.png", "png", None, ribbon(220, 64, "#4f9d4b", "#21612a", "Your turn", 30)),
        ("theirturn.png", "png", None, ribbon(220, 64, "#7d8aa0", "#4b566a", "Their turn", 30)),
        ("you-win.png", "png", None, ribbon(260, 76, "#f6b73b", "#c0741c", "You Win", 38)),
        ("you-lose.png", "png", None, ribbon(260, 76, "#7d8aa0", "#4b566a", "You Lose", 38)),
        # Two people at one screen: the winner is named, on the same gold ribbon as "You Win".
        ("player1-wins.png", "png", None, ribbon(260, 76, "#f6b73b", "#c0741c", "Player 1 Wins", 28)),
        ("player2-wins.png", "png", None, ribbon(260, 76, "#f6b73b", "#c0741c", "Player 2 Wins", 28)),
        ("taptocontinue.png", "png", None, tap_svg()),
    ] + prompt_pictures() + [
        ("target.png", "png", None, target_svg()),
        ("target_back.png", "png", None, target_back_svg()),
        ("shadow.png", "png", None, shadow_svg()),
        ("home_screen/homescreenbg.jpg", "jpg", "#79b752", homebg_svg()),
        ("home_screen/home-screen.png", "png", None, homescreen_svg()),
        ("home_screen/cloud01.png", "png", None, cloud_svg(96, 44, 1)),
        ("home_screen/cloud02.png", "png", None, cloud_svg(74, 34, 2)),
        ("home_screen/cloud03.png", "png", None, cloud_svg(120, 52, 3)),
        ("home_screen/title.png", "png", None, title_svg()),
        ("home_screen/about.png", "png", None, about_svg()),
    ] + menu_pictures() + online_pictures() + [
        ("health/health_bounds.png", "png", None, health_bounds_svg()),
        ("health/health_red_tips.png", "png", None, health_tip_svg("red")),
        ("health/health_blue_tip.png", "png", None, health_tip_svg("blue")),
        ("health/health_red_middle.png", "png", None, health_middle_svg("red")),
        ("health/health_blue_middle.png", "png", None, health_middle_svg("blue")),
        ("options/optionsbutton.png", "png", None, options_button_svg()),
        ("options/blurred_background_image.png", "png", None, options_blur_svg()),
        ("options/boundingbox.png", "png", None, boundingbox_svg()),
        ("options/checkbox.png", "png", None, checkbox_svg()),
        ("options/tick.png", "png", None, tick_svg()),
        ("options/slider.png", "png", None, slider_svg()),
        ("options/knob.png", "png", None, knob_svg()),
        ("options/soundfx.png", "png", None, word_svg(200, 28, "Sound Effects", 22, "middle")),
        ("options/bow_type.png", "png", None, word_svg(130, 26, "Bow Type", 20)),
        ("options/bow.png", "png", None, word_svg(70, 26, "Bow", 20)),
        ("options/crossbow.png", "png", None, word_svg(110, 26, "Crossbow", 20)),
        ("options/color.png", "png", None, word_svg(120, 28, "Colour", 22, "middle")),
    ]
    for c in ["black", "blue", "brown", "green", "red"]:
        for on in ("off", "on"):
            out.append((f"options/{c}_{on}.png", "png", None, swatch_svg(c, on == "on")))
    for c in PALETTE:
        d = f"colors/{c}/"
        out.append((d + "body.png", "png", None, svg(40, 112, body_group(c))))
        out.append((d + "non-rotated-arm.png", "png", None, svg(30, 10, arm_group(c))))
        out.append((d + "arrow.png", "png", None, svg(61, 5, arrow_group(c))))
        frames = bow_frames()
        out.append((d + "bow.png", "png", None, svg(23, 103, bow_group(c, *frames[1]))))
        for n, (pull, bend) in sorted(frames.items()):
            out.append((d + f"bow-{n:02d}.png", "png", None, svg(23, 103, bow_group(c, pull, bend))))
        for n, s in sorted(crossbow_frames().items()):
            out.append((d + f"crossbow{n:02d}.png", "png", None, svg(80, 15, crossbow_group(c, s))))
    out += controls_pictures()
    return out


def main():
    outdir = sys.argv[1]
    lines = []
    for rel, kind, bg, doc in pictures():
        path = os.path.join(outdir, rel[:-4] + ".svg")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as fh:
            fh.write(doc)
        if rel.startswith("colors/"):
            kind = "sprite"
        lines.append(f"{rel} {kind} {bg or '-'}")
    with open(os.path.join(outdir, "pictures.txt"), "w") as fh:
        fh.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
