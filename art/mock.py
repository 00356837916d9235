#!/usr/bin/env python3
"""Composes a still of a match from the rendered resources, to judge the art in place.

    art/mock.py OUT.png [ZOOM]

It places the pictures the way the match does: the backdrop tiles, the sun, the ground from
y 265.5, and figures posed with the bow pose and two-bone arm rig the game uses (bow view
(0, -20, 38, 103) turned about its centre and pushed out by 32 + 5 |sin a|; arm joints 3 points
from the left edge; shoulders at y 32). Written only to a file outside resources/.
"""
import base64
import math
import os
import subprocess
import sys

RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")


def img(rel, w, h, zoom, transform=""):
    base, ext = os.path.splitext(rel)
    name = f"{base}@{zoom}x{ext}" if zoom > 1 else rel
    with open(os.path.join(RES, name), "rb") as fh:
        data = base64.b64encode(fh.read()).decode()
    mime = "image/jpeg" if ext == ".jpg" else "image/png"
    t = f' transform="{transform}"' if transform else ""
    return (f'<image width="{w}" height="{h}" preserveAspectRatio="none"{t} '
            f'href="data:{mime};base64,{data}"/>')


def bow_point(off_x, off_y, follow, power, angle):
    x = off_x - 6 - (power / 20 if follow else 0)
    y = off_y - 3
    k = 32 + 5 * abs(math.sin(angle))
    return (19 + (x + k) * math.cos(angle) - y * math.sin(angle),
            31.5 + (x + k) * math.sin(angle) + y * math.cos(angle))


def figure(x, y, colour, pid, drag, angle, zoom, crossbow=False):
    p = 412.5 if crossbow else drag * 1.5
    angle = math.fmod(angle, 2 * math.pi)
    right = math.fmod(angle + math.pi / 2, 2 * math.pi) <= math.pi
    v = 5 if right else -5
    if crossbow:
        bow_hand, draw_hand = bow_point(20, v, False, p, angle), bow_point(4, v, False, p, angle)
    else:
        bow_hand, draw_hand = bow_point(7, v, False, p, angle), bow_point(1, 0, True, p, angle)
    jr = (5 if pid == 0 else 15, 32)
    jl = (25 if pid == 0 else 35, 32)
    hr, hl = (draw_hand, bow_hand) if right else (bow_hand, draw_hand)
    s = 1 if right else -1
    arms = []
    d = f"colors/{colour}/"
    for j, h in ((jr, hr), (jl, hl)):
        dx, dy = h[0] - j[0], h[1] - j[1]
        dist = math.hypot(dx, dy)
        phi = math.atan(dy / dx) + (0 if h[0] >= j[0] else math.pi) if dx else math.copysign(math.pi / 2, dy)
        alpha = math.acos(min(1.0, dist * 0.5 / 23))
        tu, tl = phi + s * alpha, phi + math.pi - s * alpha
        for pt, th in ((j, tu), (h, tl)):
            arms.append(img(d + "non-rotated-arm.png", 30, 10, zoom,
                            f"translate({pt[0]},{pt[1]}) rotate({math.degrees(th)}) translate(-3,-5)"))
    arms = arms[2:] + arms[:2]  # the left arm is behind the right one
    body_t = "translate(-7,0)" if pid == 0 else "translate(47,0) scale(-1,1)"
    k = 32 + 5 * abs(math.sin(angle))
    bow_t = f"translate(19,31.5) rotate({math.degrees(angle)}) translate({k},0) translate(-19,-51.5)"
    if crossbow:
        bow = img(d + "crossbow01.png", 80, 15, zoom, "translate(-20,45)")
    else:
        n = int(max(1, min(19, p / 20 + 1)))
        number = n + 1 if n <= 13 else n + 2
        bow = img(d + f"bow-{number:02d}.png", 23, 103, zoom)
    arrow = img(d + "arrow.png", 61, 5, zoom, f"translate({14 - p / 20},47)")
    return (f'<g transform="translate({x},{y})">'
            + img("shadow.png", 71, 15, zoom, "translate(-37,104)")
            + "".join(arms)
            + img(d + "body.png", 40, 112, zoom, body_t)
            + f'<g transform="{bow_t}">{bow}{arrow}</g></g>')


def screens(name, zoom):
    """The home screen, the about screen and the options overlay, laid out as the game does."""
    parts = []
    if name in ("home", "about"):
        parts.append(img("home_screen/homescreenbg.jpg", 480, 320, zoom))
        parts.append(img("home_screen/home-screen.png", 480, 320, zoom))
        for rel, (x, y), (w, h) in (("cloud01", (29, 24), (96, 44)), ("cloud02", (200, 56), (74, 34)),
                                    ("cloud03", (300, 45), (120, 52))):
            parts.append(img(f"home_screen/{rel}.png", w, h, zoom, f"translate({x},{y})"))
        parts.append(img("home_screen/title.png", 196, 74, zoom, "translate(142,15)"))
        if name == "about":
            parts.append(img("home_screen/about.png", 480, 320, zoom))
        for y in (113, 163, 212, 261):
            parts.append(f'<rect x="156" y="{y}" width="168" height="31" fill="none" stroke="#f0f" stroke-width="0.5"/>')
        parts.append('<rect x="433" y="5" width="37" height="37" fill="none" stroke="#f0f" stroke-width="0.5"/>')
    return parts


def options(zoom):
    o = [img("options/blurred_background_image.png", 480, 320, zoom), img("options/boundingbox.png", 480, 320, zoom)]
    for x, y in ((38, 55), (182, 122), (310, 122)):
        o.append(img("options/checkbox.png", 30, 30, zoom, f"translate({x},{y})"))
    for x, y in ((38, 55), (182, 122)):
        o.append(img("options/tick.png", 30, 30, zoom, f"translate({x},{y})"))
    o.append(img("options/slider.png", 354, 12, zoom, "translate(81,64)"))
    o.append(img("options/knob.png", 24, 24, zoom, "translate(300,58)"))
    for c, x in (("black", 41), ("blue", 124), ("brown", 207), ("green", 288), ("red", 370)):
        o.append(img(f"options/{c}_{'on' if c == 'red' else 'off'}.png", 68, 38, zoom, f"translate({x},230)"))
    o.append(img("options/soundfx.png", 200, 28, zoom, f"translate({200 * -0.5 + 239},25)"))
    o.append(img("options/bow_type.png", 130, 26, zoom, "translate(39,124)"))
    o.append(img("options/bow.png", 70, 26, zoom, "translate(217,124)"))
    o.append(img("options/crossbow.png", 110, 26, zoom, "translate(342,124)"))
    o.append(img("options/color.png", 120, 28, zoom, f"translate({120 * -0.5 + 239},197)"))
    for x in (15, 325):
        o.append(f'<rect x="{x}" y="275" width="95" height="25" fill="none" stroke="#f0f" stroke-width="0.5"/>')
    return o


def health(zoom):
    h = ['<g transform="translate(0,290)">',
         img("health/health_red_tips.png", 5, 14, zoom, "translate(5,7)"),
         img("health/health_blue_tip.png", 5, 14, zoom, "translate(283,7)"),
         img("health/health_blue_tip.png", 5, 14, zoom, "translate(475,7) scale(-1,1)"),
         img("health/health_red_middle.png", 182 * 0.6, 14, zoom, "translate(10,7)"),
         img("health/health_blue_middle.png", 182, 14, zoom, "translate(288,7)"),
         img("health/health_bounds.png", 192, 15, zoom, "translate(5,7)"),
         img("health/health_bounds.png", 192, 15, zoom, "translate(283,7)"),
         '<text x="240" y="20" font-family="Comic Neue" font-weight="bold" font-size="16" text-anchor="middle">01:23</text>',
         "</g>",
         img("options/optionsbutton.png", 30, 30, zoom, "translate(440,5)")]
    return h


def main():
    out = sys.argv[1]
    zoom = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    mode = sys.argv[3] if len(sys.argv) > 3 else "match"
    parts = []
    if mode in ("home", "about"):
        return write(out, zoom, screens(mode, zoom))
    for i in range(-1, 2):
        parts.append(img("background.jpg", 960, 1517, zoom, f"translate({959 * i},-1250)"))
    parts.append(img("sunwithcloud.png", 221, 123, zoom, "translate(12,30)"))
    # The practice target sits at x 1500 in the game; here it is brought into view.
    tx = 20
    parts.append(img("target.png", 100, 150, zoom, f"translate({tx},150)"))
    parts.append(f'<rect x="{tx + 55}" y="197" width="61" height="5" fill="none"/>')
    parts.append(img("colors/red/arrow.png", 61, 5, zoom, f"translate({tx + 57},190) rotate(8 25 2.5)"))
    for i in range(-1, 2):
        parts.append(img("background_bottom.jpg", 960, 305, zoom, f"translate({959 * i},265.5)"))
    parts.append(img("target_back.png", 40, 112, zoom, f"translate({tx + 103.5},150)"))
    parts.append(figure(190, 150, "red", 0, 200, -0.45, zoom))
    parts.append(figure(330, 150, "blue", 1, 0, math.pi, zoom))
    parts.append(figure(420, 150, "green", 0, 0, 5.9, zoom, crossbow=True))
    parts += health(zoom)
    if mode == "options":
        parts += options(zoom)
    if mode == "gameover":
        parts.append(img("taptocontinue.png", 190, 30, zoom, "translate(145,250)"))
        parts.append(img("you-win.png", 260, 76, zoom, "translate(110,50)"))
        parts.append(img("popupplayer2.png", 220, 64, zoom, "translate(130,128)"))
        parts.append(img("circle.png", 10, 10, zoom, "translate(300,100)"))
    write(out, zoom, parts)


def write(out, zoom, parts):
    doc = (f'<svg xmlns="http://www.w3.org/2000/svg" width="480" height="320" viewBox="0 0 480 320">'
           + "".join(parts) + "</svg>")
    svg_path = out + ".svg"
    with open(svg_path, "w") as fh:
        fh.write(doc)
    subprocess.run(["rsvg-convert", "-z", str(zoom), svg_path, "-o", out], check=True)
    os.remove(svg_path)


if __name__ == "__main__":
    main()
