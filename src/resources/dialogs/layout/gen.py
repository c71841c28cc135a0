#!/usr/bin/env python3
"""Lays out the module's dialog templates for every language set.

The control texts of each language live in <code>.texts beside this script
(key = text); the layout below measures them with the fixed font metrics
(every character 4 DLU wide, a line 8 DLU high) and sizes columns, buttons
and group boxes so that every text fits. The output is ../<code>.txt, and the browser page's
own texts (keys w.*) of every language in tools/thermalui/web/texts.js.

Run:  python3 src/resources/dialogs/layout/gen.py [--check]
  --check  only verify that the committed files equal what would be written.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DIALOGS = os.path.dirname(HERE)
STRINGS = os.path.join(os.path.dirname(DIALOGS), "strings")

LANGS = [("en", 0), ("sl", 1000), ("hr", 2000), ("de", 3000), ("da", 4000),
         ("fr", 5000), ("it", 7000), ("fi", 8000), ("pl", 12000),
         ("sk", 19000), ("lt", 20000)]
NAMES = {"en": "English", "sl": "Slovene", "hr": "Croatian", "de": "German",
         "da": "Danish", "fr": "French", "it": "Italian", "fi": "Finnish",
         "pl": "Polish", "sk": "Slovak", "lt": "Lithuanian"}

M = 7          # dialog margin
BH = 14        # push button height
EH = 12        # edit and combo box (closed) height
CH = 10        # check box and radio button height
LH = 8         # one text line


def tw(text):
    """Width of a text in DLU."""
    return 4 * len(text)


def wrap_lines(text, w):
    """Lines a static text takes when word-wrapped at width w; None when a word is too long."""
    n = 0
    for para in text.split("\n"):
        words = para.split(" ")
        cur = -1
        lines = 1
        for word in words:
            if tw(word) > w:
                return None
            if cur < 0:
                cur = len(word)
            elif 4 * (cur + 1 + len(word)) <= w:
                cur += 1 + len(word)
            else:
                lines += 1
                cur = len(word)
        n += lines
    return n


def text_h(text, w):
    n = wrap_lines(text, w)
    if n is None:
        raise ValueError("word too long for %d DLU: %r" % (w, text))
    return max(1, n) * LH


def load_texts(code):
    texts = {}
    with open(os.path.join(HERE, code + ".texts"), encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            key, sep, val = line.partition(" = ")
            if not sep:
                key, sep, val = line.partition(" =")
                if not sep:
                    raise ValueError("%s.texts: bad line %r" % (code, line))
            texts[key.strip()] = val
    return texts


def load_strings(code):
    table = {}
    path = os.path.join(STRINGS, code + ".txt")
    if not os.path.exists(path):
        return table
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'^(\d+)\s+"(.*)"\s*$', line)
            if m:
                table[int(m.group(1))] = m.group(2).replace('\\"', '"').replace("\\\\", "\\")
    return table


class Dialog:
    def __init__(self, did, caption):
        self.id = did
        self.caption = caption
        self.ctls = []
        self.min_w = tw(caption) + 30

    def add(self, kind, cid, text, x, y, w, h, *flags):
        self.ctls.append((kind, cid, text, int(x), int(y), int(w), int(h), flags))
        return x + w

    def size(self, w=None, h=None):
        right = max(c[3] + c[5] for c in self.ctls)
        bottom = max(c[4] + (EH if c[0] == "COMBOBOX" else c[6]) for c in self.ctls)
        self.w = max(w or 0, right + M, self.min_w)
        self.h = max(h or 0, bottom + M)
        # a drop-down list opens inside the dialog: its full height must stay within it
        for c in self.ctls:
            if c[0] == "COMBOBOX":
                self.h = max(self.h, c[4] + 48)
        self.ctls = [c if c[0] != "COMBOBOX" else c[:6] + (min(c[6], self.h - c[4]),) + c[7:]
                     for c in self.ctls]
        return self

    def check(self):
        errs = []
        if tw(self.caption) > self.w - 30:
            errs.append("caption %r" % self.caption)
        for kind, cid, text, x, y, w, h, flags in self.ctls:
            bad = False
            if kind in ("PUSHBUTTON", "DEFPUSHBUTTON"):
                bad = tw(text) > w - 4 or h < 8
            elif kind in ("CHECKBOX", "AUTOCHECKBOX", "AUTO3STATE", "RADIOBUTTON", "AUTORADIOBUTTON"):
                bad = tw(text) > w - 12
            elif kind == "GROUPBOX":
                bad = tw(text) > w - 10
            elif kind in ("LTEXT", "RTEXT", "CTEXT"):
                n = wrap_lines(text, w)
                bad = n is None or n > h // 8
            if bad:
                errs.append("%s %d %r (%d x %d)" % (kind, cid, text, w, h))
            if x < 0 or y < 0 or x + w > self.w or y + h > self.h:
                errs.append("%s %d outside the dialog" % (kind, cid))
        return errs

    def render(self):
        out = ['DIALOG %d 0 0 %d %d "%s"' % (self.id, self.w, self.h, esc(self.caption))]
        for kind, cid, text, x, y, w, h, flags in self.ctls:
            line = '  %s %d "%s" %d %d %d %d' % (kind, cid, esc(text), x, y, w, h)
            if flags:
                line += " " + " ".join(flags)
            out.append(line)
        out.append("END")
        return "\n".join(out)


def esc(s):
    return s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")


def bw(*texts, minimum=50):
    """Common width of a set of push buttons."""
    return max([minimum] + [tw(t) + 10 for t in texts])


def cw(text, minimum=0):
    """Width of a check box or radio button."""
    return max(minimum, tw(text) + 14)


def button_column(d, x, y, buttons, width):
    """buttons: list of (kind, id, text, flags...) or None for a gap."""
    for b in buttons:
        if b is None:
            y += 8
            continue
        kind, cid, text = b[:3]
        d.add(kind, cid, text, x, y, width, BH, *b[3:])
        y += BH + 4
    return y


def button_row_right(d, right, y, buttons, width):
    x = right - len(buttons) * width - (len(buttons) - 1) * 4
    for kind, cid, text, *flags in buttons:
        d.add(kind, cid, text, x, y, width, BH, *flags)
        x += width + 4


# ---------------------------------------------------------------- templates

def dlg_107(T, S):
    d = Dialog(107, T["m.cap"])
    L = max(tw(T["m.type"]), tw(T["m.conn"]), tw(T["m.size"])) + 6
    inner = 150
    gw = 8 + L + inner + 8
    gw = max(gw, max(tw(T["m.slot" + s]) for s in "ABCD") + 10, tw(S.get(172, "")) + 10)
    ex_w = gw - 16
    ex_lines = max(wrap_lines(S.get(i, ""), ex_w) or 9 for i in range(176, 182))
    ex_lines = max(ex_lines, wrap_lines(S.get(172, ""), ex_w) or 1)
    gh = 12 + 48 + ex_lines * LH + 8
    rng_w = max(tw(T["m.range"]), tw(T["m.range"].replace("%d", "1048576"))) + 4
    for i in range(4):
        gx = M + (i % 2) * (gw + 6)
        gy = M + (i // 2) * (gh + 6)
        d.add("GROUPBOX", 260 + i, T["m.slot" + "ABCD"[i]], gx, gy, gw, gh)
        lx, cx = gx + 8, gx + 8 + L
        d.add("LTEXT", -1, T["m.type"], lx, gy + 14, L - 4, LH)
        d.add("COMBOBOX", 210 + i, "", cx, gy + 12, inner, 80, "DROPDOWNLIST", "TABSTOP")
        d.add("LTEXT", 230 + i, T["m.conn"], lx, gy + 30, L - 4, LH)
        d.add("COMBOBOX", 220 + i, "", cx, gy + 28, inner - 24, 80, "DROPDOWNLIST", "TABSTOP")
        d.add("PUSHBUTTON", 270 + i, "...", cx + inner - 20, gy + 27, 20, BH, "TABSTOP")
        d.add("LTEXT", 250 + i, T["m.size"], lx, gy + 46, L - 4, LH)
        d.add("EDITTEXT", 240 + i, "", cx, gy + 44, 44, EH, "NUMBER", "TABSTOP")
        d.add("LTEXT", 280 + i, T["m.range"], cx + 50, gy + 46, min(rng_w, inner - 50), LH)
        d.add("LTEXT", 290 + i, "", lx, gy + 62, ex_w, ex_lines * LH)
    bottom = M + 2 * gh + 6 + 8
    right = M + 2 * gw + 6
    b = bw(T["ok"], T["cancel"], T["help"])
    d.add("PUSHBUTTON", 200, T["m.cards"], M, bottom, bw(T["m.cards"], minimum=70), BH, "TABSTOP")
    button_row_right(d, right, bottom, [("DEFPUSHBUTTON", 1, T["ok"], "TABSTOP"),
                                        ("PUSHBUTTON", 2, T["cancel"], "TABSTOP"),
                                        ("PUSHBUTTON", 9, T["help"], "TABSTOP")], b)
    return d.size()


def list_dialog(did, T, cap, listlabel, buttons):
    """The barcode font and stock lists: a sorted list, a description, a button column."""
    d = Dialog(did, T[cap])
    lw = max(176, tw(T[listlabel]))
    d.add("LTEXT", -1, T[listlabel], M, M, lw, LH)
    d.add("LISTBOX", 105, "", M, M + 10, lw, 96, "SORT", "VERT", "TABSTOP")
    gy = M + 10 + 96 + 6
    gw = max(lw, tw(T["b.descr"]) + 10)
    d.add("GROUPBOX", -1, T["b.descr"], M, gy, gw, 44)
    d.add("LTEXT", 111, "", M + 6, gy + 12, gw - 12, 3 * LH)
    width = bw(*[b[2] for b in buttons if b])
    button_column(d, M + gw + 8, M + 10, buttons, width)
    return d.size()


def dlg_108(T, S):
    return list_dialog(108, T, "b.cap", "b.list", [
        ("DEFPUSHBUTTON", 1, T["ok"], "TABSTOP"), ("PUSHBUTTON", 2, T["cancel"], "TABSTOP"), None,
        ("PUSHBUTTON", 101, T["b.new"], "TABSTOP"), ("PUSHBUTTON", 104, T["b.change"], "TABSTOP"),
        ("PUSHBUTTON", 103, T["b.delete"], "TABSTOP"), None,
        ("PUSHBUTTON", 9, T["help"], "TABSTOP")])


def dlg_114(T, S):
    return list_dialog(114, T, "s.cap", "s.list", [
        ("DEFPUSHBUTTON", 1, T["ok"], "TABSTOP"), None,
        ("PUSHBUTTON", 101, T["b.new"], "TABSTOP"), ("PUSHBUTTON", 104, T["b.change"], "TABSTOP"),
        ("PUSHBUTTON", 103, T["s.delete"], "TABSTOP"), None,
        ("PUSHBUTTON", 9, T["help"], "TABSTOP")])


def dlg_109(T, S):
    d = Dialog(109, T["d.cap"])
    H = ["HIDDEN"]
    # name and kind
    L = max(tw(T["d.name"]), tw(T["d.kind"])) + 6
    d.add("LTEXT", -1, T["d.name"], M, M + 2, L - 4, LH)
    d.add("EDITTEXT", 101, "", M + L, M, 160, EH, "TABSTOP")
    d.add("LTEXT", -1, T["d.kind"], M, M + 18, L - 4, LH)
    d.add("COMBOBOX", 102, "", M + L, M + 16, 160, 120, "DROPDOWNLIST", "VERT", "TABSTOP")
    top_w = L + 160

    # the settings area: four groups that share one place
    ay = M + 36
    ax = M + 8
    units = max(tw(S.get(153, "cm")), tw(S.get(154, "inch")), tw(T["dots"])) + 4
    # group 2, linear
    l2 = max(tw(T["d.height"]), tw(T["d.exp"])) + 6
    d.add("LTEXT", 201, T["d.height"], ax, ay + 14, l2 - 4, LH, *H)
    d.add("EDITTEXT", 202, "", ax + l2, ay + 12, 44, EH, "TABSTOP", *H)
    d.add("LTEXT", 203, T["dots"], ax + l2 + 48, ay + 14, units, LH, *H)
    d.add("LTEXT", 204, T["d.exp"], ax, ay + 30, l2 - 4, LH, *H)
    d.add("COMBOBOX", 205, "", ax + l2, ay + 28, 44, 80, "DROPDOWNLIST", "VERT", "TABSTOP", *H)
    by = ay + 48
    tr_w = max(cw(T["d.none"]), cw(T["d.below"]), cw(T["d.above"]), tw(T["d.trans"]) + 10 - 12)
    g1w = tr_w + 12
    g1w = max(g1w, tw(T["d.trans"]) + 10)
    d.add("GROUPBOX", 206, T["d.trans"], ax, by, g1w, 56, *H)
    for k, (cid, key) in enumerate(((220, "d.none"), (221, "d.below"), (222, "d.above"))):
        d.add("AUTORADIOBUTTON", cid, T[key], ax + 6, by + 12 + 14 * k, g1w - 12, CH,
              *(["GROUP", "TABSTOP"] if k == 0 else []), *H)
    rx = ax + g1w + 6
    rad_w = max(cw(T[k]) for k in ("d.q12", "d.q13", "d.q25", "d.other"))
    hl = max(tw(T["d.bar"]), tw(T["d.space"])) + 6
    col = max(28, tw(T["d.narrow"]) + 2, tw(T["d.wide"]) + 2)
    grid_x = rx + 6 + rad_w + 6
    g2w = grid_x + hl + 2 * col + 4 + 6 - rx
    g2w = max(g2w, tw(T["d.ratio"]) + 10)
    d.add("GROUPBOX", 211, T["d.ratio"], rx, by, g2w, 70, *H)
    for k, (cid, key) in enumerate(((207, "d.q12"), (208, "d.q13"), (209, "d.q25"), (210, "d.other"))):
        d.add("AUTORADIOBUTTON", cid, T[key], rx + 6, by + 12 + 14 * k, rad_w, CH,
              *(["GROUP", "TABSTOP"] if k == 0 else []), *H)
    d.add("LTEXT", 214, T["d.narrow"], grid_x + hl, by + 14, col, LH, *H)
    d.add("LTEXT", 219, T["d.wide"], grid_x + hl + col + 4, by + 14, col, LH, *H)
    d.add("LTEXT", 212, T["d.bar"], grid_x, by + 28, hl - 4, LH, "GROUP", *H)
    d.add("EDITTEXT", 215, "", grid_x + hl, by + 26, col, EH, "NUMBER", "TABSTOP", *H)
    d.add("EDITTEXT", 216, "", grid_x + hl + col + 4, by + 26, col, EH, "NUMBER", "TABSTOP", *H)
    d.add("LTEXT", 213, T["d.space"], grid_x, by + 44, hl - 4, LH, *H)
    d.add("EDITTEXT", 217, "", grid_x + hl, by + 42, col, EH, "NUMBER", "TABSTOP", *H)
    d.add("EDITTEXT", 218, "", grid_x + hl + col + 4, by + 42, col, EH, "NUMBER", "TABSTOP", *H)
    g2_right = rx + g2w
    g2_bottom = by + 70
    # group 3, PDF417
    l3 = max(tw(T[k]) for k in ("d.xexp", "d.yexp", "d.sec", "d.cols", "d.rows")) + 6
    for k, (lid, cid, key, kind) in enumerate(((301, 302, "d.xexp", "C"), (303, 304, "d.yexp", "C"),
                                               (305, 306, "d.sec", "C"), (307, 308, "d.cols", "E"),
                                               (309, 310, "d.rows", "E"))):
        y = ay + 12 + 16 * k
        d.add("LTEXT", lid, T[key], ax, y + 2, l3 - 4, LH, *H)
        if kind == "C":
            d.add("COMBOBOX", cid, "", ax + l3, y, 50, 80, "DROPDOWNLIST", "VERT", "TABSTOP", *H)
        else:
            d.add("EDITTEXT", cid, "", ax + l3, y, 50, EH, "NUMBER", "TABSTOP", *H)
    # group 4, Data Matrix
    l4 = max(tw(T[k]) for k in ("d.cellw", "d.cells", "d.fmt", "d.ecc", "d.border")) + 6
    for k, (lid, cid, key, w, hid) in enumerate(((401, 402, "d.cellw", 50, False), (403, 404, "d.cells", 70, False),
                                                 (405, 406, "d.fmt", 50, False), (407, 408, "d.ecc", 50, False),
                                                 (409, 410, "d.border", 50, True))):
        y = ay + 12 + 16 * k
        d.add("LTEXT", lid, T[key], ax, y + 2, l4 - 4, LH, *H)
        d.add("COMBOBOX", cid, "", ax + l4, y, w, 90, "DROPDOWNLIST", "VERT", "TABSTOP", *H)
    d.add("AUTOCHECKBOX", 411, T["d.mirror"], ax, ay + 12 + 16 * 5, cw(T["d.mirror"], 60), CH, "TABSTOP", *H)
    # group 5, MaxiCode
    d.add("AUTOCHECKBOX", 501, T["d.struct"], ax, ay + 12, cw(T["d.struct"], 60), CH, "TABSTOP", *H)
    area_w = max(g2_right - M, l3 + 50, l4 + 70, cw(T["d.struct"]), cw(T["d.mirror"])) + 8
    area_w = max(area_w, top_w, tw(T["d.area"]) + 10)
    area_h = max(g2_bottom, ay + 12 + 16 * 5 + CH) - ay + 8
    d.add("GROUPBOX", -1, T["d.area"], M, ay, area_w, area_h)

    # options on the right
    ox = M + area_w + 8
    ow = max(cw(T["d.desc"]), cw(T["d.check"]), tw(T["d.rot"]) + 10,
             max(cw(T[k]) for k in ("d.r0", "d.r90", "d.r180", "d.r270")) + 12)
    d.add("AUTOCHECKBOX", 104, T["d.desc"], ox, M + 2, ow, CH, "TABSTOP")
    d.add("AUTOCHECKBOX", 105, T["d.check"], ox, M + 16, ow, CH, "TABSTOP")
    d.add("GROUPBOX", -1, T["d.rot"], ox, ay, ow, 68)
    for k, (cid, key) in enumerate(((106, "d.r0"), (107, "d.r90"), (108, "d.r180"), (109, "d.r270"))):
        d.add("AUTORADIOBUTTON", cid, T[key], ox + 6, ay + 12 + 14 * k, ow - 12, CH,
              *(["GROUP", "TABSTOP"] if k == 0 else []))
    b = bw(T["ok"], T["cancel"], T["help"])
    button_column(d, ox + ow + 10, M, [("DEFPUSHBUTTON", 1, T["ok"], "GROUP", "TABSTOP"),
                                        ("PUSHBUTTON", 2, T["cancel"], "TABSTOP"), None,
                                        ("PUSHBUTTON", 9, T["help"], "TABSTOP")], b)
    return d.size()


def dlg_110(T, S):
    d = Dialog(110, T["g.cap"])
    groups = [(101, "g.fonts", [(102, "g.default"), (103, "g.raster"), (104, "g.vector")]),
              (105, "g.lines", [(106, "g.default"), (107, "g.enabled"), (108, "g.disabled")]),
              (109, "g.spool", [(110, "g.default"), (111, "g.raw"), (112, "g.emf")])]
    gw = max([tw(T[g[1]]) + 10 for g in groups] + [cw(T[k]) + 12 for g in groups for _, k in g[2]])
    gw = max(gw, tw(T["g.sep"]) + 10, cw(T["g.zeros"]) + 12 + 4 + 40, cw(T["g.default"]) + 12,
             tw(T["g.zrange"]) + 12, 120)
    gh = 12 + 3 * 14 + 4
    for n, (gid, key, radios) in enumerate(groups):
        gx = M + (n % 2) * (gw + 6)
        gy = M + (n // 2) * (gh + 6)
        d.add("GROUPBOX", gid, T[key], gx, gy, gw, gh)
        for k, (cid, rkey) in enumerate(radios):
            d.add("AUTORADIOBUTTON", cid, T[rkey], gx + 6, gy + 12 + 14 * k, gw - 12, CH,
                  *(["GROUP", "TABSTOP"] if k == 0 else []))
    # command separation, bottom right
    gx, gy = M + gw + 6, M + gh + 6
    d.add("GROUPBOX", 113, T["g.sep"], gx, gy, gw, gh)
    d.add("AUTORADIOBUTTON", 114, T["g.default"], gx + 6, gy + 12, gw - 12, CH, "GROUP", "TABSTOP")
    zw = cw(T["g.zeros"])
    d.add("AUTORADIOBUTTON", 115, T["g.zeros"], gx + 6, gy + 27, zw, CH)
    d.add("EDITTEXT", 116, "", gx + 6 + zw + 4, gy + 26, 40, EH, "NUMBER", "GROUP", "TABSTOP")
    d.add("LTEXT", 117, T["g.zrange"], gx + 6 + zw + 4, gy + 42, max(40, tw(T["g.zrange"])), LH)
    right = M + 2 * gw + 6
    ny = M + 2 * gh + 12
    nh = text_h(T["g.note"], right - M)
    d.add("LTEXT", -1, T["g.note"], M, ny, right - M, nh)
    b = bw(T["ok"], T["cancel"], T["help"])
    button_row_right(d, right, ny + nh + 8, [("DEFPUSHBUTTON", 1, T["ok"], "GROUP", "TABSTOP"),
                                             ("PUSHBUTTON", 2, T["cancel"], "TABSTOP"),
                                             ("PUSHBUTTON", 9, T["help"], "TABSTOP")], b)
    return d.size()


def dlg_111(T, S):
    d = Dialog(111, T["o.cap"])
    L = max(tw(T["o.status"]), tw(T["o.location"])) + 6
    status_w = max(tw(S.get(i, "")) for i in range(224, 229)) + 4
    lw = max(150, tw(T["o.avail"]), L + status_w)
    d.add("LTEXT", -1, T["o.avail"], M, M, lw, LH)
    d.add("LISTBOX", 105, "", M, M + 10, lw, 92, "SORT", "VERT", "TABSTOP")
    y = M + 10 + 92 + 6
    d.add("LTEXT", -1, T["o.status"], M, y, L - 4, LH)
    d.add("LTEXT", 104, "", M + L, y, lw - L, LH)
    d.add("LTEXT", -1, T["o.location"], M, y + 12, L - 4, LH)
    d.add("LTEXT", 110, "", M + L, y + 12, lw - L, 3 * LH)
    b = bw(T["o.install"], T["o.update"], T["o.deinstall"], T["o.details"], T["o.close"], T["help"])
    button_column(d, M + lw + 8, M + 10, [
        ("PUSHBUTTON", 107, T["o.install"], "TABSTOP"), ("PUSHBUTTON", 111, T["o.update"], "DISABLED", "TABSTOP"),
        ("PUSHBUTTON", 108, T["o.deinstall"], "TABSTOP"), ("PUSHBUTTON", 112, T["o.details"], "TABSTOP"), None,
        ("DEFPUSHBUTTON", 1, T["o.close"], "TABSTOP"), ("PUSHBUTTON", 9, T["help"], "TABSTOP")], b)
    return d.size()


def dlg_112(T, S):
    d = Dialog(112, T["c.cap"])
    L = max(tw(T[k]) for k in ("c.name", "c.source", "c.size", "c.descr")) + 6
    gw = 150
    fl = max(tw(T["c.dl"]), tw(T["c.sample"])) + 6
    gl = max(tw(T["c.gdl"]), tw(T["c.file"]), tw(T["c.width"]), tw(T["c.height"])) + 6
    yes_w = tw(S.get(173, "Yes") + ", ID = 65535") + 4
    gw = max(gw, fl + yes_w + 12, gl + yes_w + 12, tw(T["c.fonts"]) + 10, tw(T["c.graphics"]) + 10)
    total = 2 * gw + 6
    y = M
    for key, cid, kind in (("c.name", 104, "E"), ("c.source", 111, "E"), ("c.size", 112, "T"),
                           ("c.descr", 113, "E")):
        d.add("LTEXT", -1, T[key], M, y + 2, L - 4, LH)
        if kind == "E":
            d.add("EDITTEXT", cid, "", M + L, y, total - L, EH, "READONLY", "TABSTOP")
        else:
            d.add("LTEXT", cid, "", M + L, y + 2, total - L, LH)
        y += 16
    gy = y + 4
    gh = 12 + 64 + 6 + 16 + 16 + 34 + 6
    # fonts
    gx = M
    d.add("GROUPBOX", -1, T["c.fonts"], gx, gy, gw, gh)
    d.add("LISTBOX", 101, "", gx + 6, gy + 12, gw - 12, 64, "SORT", "VERT", "TABSTOP")
    yy = gy + 12 + 64 + 6
    d.add("LTEXT", -1, T["c.dl"], gx + 6, yy, fl - 4, LH)
    d.add("LTEXT", 107, "", gx + 6 + fl, yy, gw - 12 - fl, LH)
    d.add("LTEXT", -1, T["c.sample"], gx + 6, yy + 16, fl - 4, LH)
    d.add("EDITTEXT", 105, "", gx + 6 + fl, yy + 14, gw - 12 - fl, EH, "TABSTOP")
    d.add("CTEXT", 103, "", gx + 6, yy + 30, gw - 12, 34)
    # graphics
    gx = M + gw + 6
    d.add("GROUPBOX", -1, T["c.graphics"], gx, gy, gw, gh)
    d.add("LISTBOX", 102, "", gx + 6, gy + 12, gw - 12, 64, "SORT", "VERT", "TABSTOP")
    rows = (("c.gdl", 108, "T"), ("c.file", 106, "E"), ("c.width", 110, "T"), ("c.height", 109, "T"))
    for k, (key, cid, kind) in enumerate(rows):
        ry = yy + 14 * k + (2 if k > 1 else 0)
        d.add("LTEXT", -1, T[key], gx + 6, ry + (2 if kind == "E" else 0), gl - 4, LH)
        if kind == "E":
            d.add("EDITTEXT", cid, "", gx + 6 + gl, ry, gw - 12 - gl, EH, "READONLY", "TABSTOP")
        else:
            d.add("LTEXT", cid, "", gx + 6 + gl, ry, gw - 12 - gl, LH)
    b = bw(T["ok"], T["cancel"], T["help"])
    button_row_right(d, M + total, gy + gh + 8, [("DEFPUSHBUTTON", 1, T["ok"], "TABSTOP"),
                                                 ("PUSHBUTTON", 2, T["cancel"], "TABSTOP"),
                                                 ("PUSHBUTTON", 9, T["help"], "TABSTOP")], b)
    return d.size()


def dlg_113(T, S):
    d = Dialog(113, T["l.cap"])
    b = bw(T["ok"], T["cancel"], T["help"])
    w = max(3 * b + 8, 180, tw(T["l.langs"]))
    d.add("LTEXT", -1, T["l.langs"], M, M, w, LH)
    d.add("COMBOBOX", 100, "", M, M + 10, w, 120, "DROPDOWNLIST", "VERT", "TABSTOP")
    wh = text_h(T["l.warn"], w)
    d.add("LTEXT", -1, T["l.warn"], M, M + 30, w, wh)
    button_row_right(d, M + w, M + 30 + wh + 10, [("DEFPUSHBUTTON", 1, T["ok"], "TABSTOP"),
                                                  ("PUSHBUTTON", 2, T["cancel"], "TABSTOP"),
                                                  ("PUSHBUTTON", 9, T["help"], "TABSTOP")], b)
    return d.size()


def dlg_115(T, S):
    d = Dialog(115, T["e.cap"])
    L = max(tw(T[k]) for k in ("e.name", "e.width", "e.height", "e.dark", "e.speed")) + 6
    units = max(tw(S.get(153, "cm")), tw(S.get(154, "inch")), tw(T["dots"])) + 4
    y = M
    d.add("LTEXT", -1, T["e.name"], M, y + 2, L - 4, LH)
    d.add("EDITTEXT", 1101, "", M + L, y, 130, EH, "TABSTOP")
    y += 20
    d.add("LTEXT", -1, T["e.width"], M, y + 2, L - 4, LH)
    d.add("EDITTEXT", 108, "", M + L, y, 50, EH, "TABSTOP")
    d.add("LTEXT", 1113, T["dots"], M + L + 54, y + 2, units, LH)
    y += 16
    d.add("LTEXT", -1, T["e.height"], M, y + 2, L - 4, LH)
    d.add("EDITTEXT", 109, "", M + L, y, 50, EH, "TABSTOP")
    d.add("LTEXT", 1116, T["dots"], M + L + 54, y + 2, units, LH)
    y += 20
    d.add("LTEXT", -1, T["e.dark"], M, y + 2, L - 4, LH)
    d.add("COMBOBOX", 104, "", M + L, y, 50, 100, "DROPDOWNLIST", "VERT", "TABSTOP")
    y += 16
    d.add("LTEXT", -1, T["e.speed"], M, y + 2, L - 4, LH)
    d.add("COMBOBOX", 103, "", M + L, y, 50, 100, "DROPDOWNLIST", "VERT", "TABSTOP")
    d.add("LTEXT", 115, "", M + L + 54, y + 2, 76, LH)
    b = bw(T["ok"], T["help"])
    button_column(d, M + L + 130 + 10, M, [("DEFPUSHBUTTON", 1, T["ok"], "TABSTOP"), None,
                                           ("PUSHBUTTON", 9, T["help"], "TABSTOP")], b)
    return d.size()


def dlg_130(T, S):
    d = Dialog(130, T["p.cap"])
    W = 252  # a property page
    b = bw(T["p.barcodes"], T["p.settings"], T["p.about"], T["p.langs"], minimum=60)
    tx = M + 8 + b + 8
    tw_ = W - M - 8 - tx
    rows = [(125, 127, "p.barcodes", "p.bctext"), (128, 129, "p.settings", "p.settext")]
    y = M + 12
    heights = []
    for bid, tid, bk, tk in rows:
        th = text_h(T[tk], tw_)
        heights.append(max(BH, th))
    gh = 12 + sum(heights) + 6 * (len(rows) - 1) + 8
    d.add("GROUPBOX", -1, T["p.printer"], M, M, W - 2 * M, gh)
    for (bid, tid, bk, tk), h in zip(rows, heights):
        d.add("PUSHBUTTON", bid, T[bk], M + 8, y, b, BH, "TABSTOP")
        d.add("LTEXT", tid, T[tk], tx, y + 3, tw_, text_h(T[tk], tw_))
        y += h + 6
    y = M + gh + 8
    # tip, filled in at run time from string 222
    tip = T["p.tip"].replace("%s", S.get(222, "%s"))
    th = max(text_h(tip, W - 2 * M), text_h(T["p.tip"], W - 2 * M))
    d.add("LTEXT", 126, T["p.tip"], M, y, W - 2 * M, th)
    y += th + 8
    # language group, shown when the module carries more than one language
    lh = max(BH, text_h(T["p.langtext"], tw_))
    d.add("GROUPBOX", 131, T["p.lang"], M, y, W - 2 * M, 12 + lh + 8, "HIDDEN")
    d.add("PUSHBUTTON", 132, T["p.langs"], M + 8, y + 12, b, BH, "HIDDEN", "TABSTOP")
    d.add("LTEXT", 133, T["p.langtext"], tx, y + 15, tw_, text_h(T["p.langtext"], tw_), "HIDDEN")
    y += 12 + lh + 8 + 10
    ah = max(BH, text_h(T["p.abouttext"], tw_))
    d.add("PUSHBUTTON", 112, T["p.about"], M + 8, y, b, BH, "TABSTOP")
    d.add("LTEXT", -1, T["p.abouttext"], tx, y + 3, tw_, text_h(T["p.abouttext"], tw_))
    return d.size(W, max(218, y + ah + M))


def dlg_131(T, S):
    d = Dialog(131, T["i.cap"])
    w = max(150, tw(T["i.default"]), tw(T["i.extra"]))
    d.add("LTEXT", -1, T["i.default"], M, M, w, LH)
    d.add("COMBOBOX", 102, "", M, M + 10, w, 100, "DROPDOWNLIST", "VERT", "TABSTOP")
    d.add("LTEXT", -1, T["i.extra"], M, M + 30, w, LH)
    d.add("LISTBOX", 101, "", M, M + 40, w, 88, "MULTISEL", "VERT", "TABSTOP")
    b = bw(T["ok"], T["cancel"])
    button_column(d, M + w + 8, M + 10, [("DEFPUSHBUTTON", 1, T["ok"], "TABSTOP"),
                                         ("PUSHBUTTON", 2, T["cancel"], "TABSTOP")], b)
    return d.size()


def dlg_218(T, S):
    d = Dialog(218, T["a.cap"])
    units = max(tw(S.get(153, "cm")), tw(S.get(154, "inch")), tw(T["dots"])) + 4
    # left column: sensor, gap / black mark, reference
    L = max(tw(T[k]) for k in ("a.length", "a.offset", "a.xoff", "a.yoff")) + 6
    lw = max(8 + L + 44 + 4 + units + 6,
             max(cw(T[k]) for k in ("a.vertical", "a.mark", "a.cont")) + 12,
             max(tw(T[k]) for k in ("a.sensor", "a.gap", "a.ref")) + 10, 120)
    y = M
    d.add("GROUPBOX", -1, T["a.sensor"], M, y, lw, 12 + 3 * 14 + 2)
    for k, (cid, key) in enumerate(((100, "a.vertical"), (101, "a.mark"), (102, "a.cont"))):
        d.add("AUTORADIOBUTTON", cid, T[key], M + 8, y + 12 + 14 * k, lw - 16, CH,
              *(["GROUP", "TABSTOP"] if k == 0 else []))
    y += 12 + 3 * 14 + 2 + 6

    def length_row(yy, key, eid, uid, first=False):
        d.add("LTEXT", -1, T[key], M + 8, yy + 2, L - 4, LH, *(["GROUP"] if first else []))
        d.add("EDITTEXT", eid, "", M + 8 + L, yy, 44, EH, "TABSTOP")
        d.add("LTEXT", uid, T["dots"], M + 8 + L + 48, yy + 2, units, LH)

    d.add("GROUPBOX", -1, T["a.gap"], M, y, lw, 12 + 32 + 4)
    length_row(y + 12, "a.length", 117, 105, True)
    length_row(y + 28, "a.offset", 118, 107)
    y += 12 + 32 + 4 + 6
    d.add("GROUPBOX", -1, T["a.ref"], M, y, lw, 12 + 32 + 4)
    length_row(y + 12, "a.xoff", 112, 109)
    length_row(y + 28, "a.yoff", 110, 111)
    left_bottom = y + 12 + 32 + 4
    # right column: options
    ox = M + lw + 6
    cutw = cw(T["a.cut"])
    BL = tw(T["a.backfeed"]) + 6
    ow = max(max(cw(T[k]) for k in ("a.none", "a.peel")) + 12,
             8 + cutw + 4 + 28 + 4 + tw(T["a.labels"]) + 8,
             8 + BL + 44 + 4 + units + 8, tw(T["a.options"]) + 10)
    oh = left_bottom - M
    d.add("GROUPBOX", -1, T["a.options"], ox, M, ow, oh)
    d.add("AUTORADIOBUTTON", 115, T["a.none"], ox + 8, M + 14, ow - 16, CH, "GROUP", "TABSTOP")
    d.add("AUTORADIOBUTTON", 103, T["a.peel"], ox + 8, M + 30, ow - 16, CH)
    d.add("AUTORADIOBUTTON", 114, T["a.cut"], ox + 8, M + 46, cutw, CH)
    d.add("EDITTEXT", 116, "", ox + 8 + cutw + 4, M + 45, 28, EH, "NUMBER", "GROUP", "TABSTOP")
    d.add("LTEXT", 65527, T["a.labels"], ox + 8 + cutw + 36, M + 47, tw(T["a.labels"]) + 2, LH)
    d.add("LTEXT", -1, T["a.backfeed"], ox + 8, M + 70, BL - 4, LH)
    d.add("EDITTEXT", 108, "", ox + 8 + BL, M + 68, 44, EH, "TABSTOP")
    d.add("LTEXT", 119, T["dots"], ox + 8 + BL + 48, M + 70, units, LH)
    right = ox + ow
    by = left_bottom + 10
    b = bw(T["ok"], T["cancel"], T["help"], T["a.other"])
    d.add("PUSHBUTTON", 306, T["a.other"], M, by, b, BH, "HIDDEN", "TABSTOP")
    button_row_right(d, right, by, [("DEFPUSHBUTTON", 1, T["ok"], "TABSTOP"),
                                    ("PUSHBUTTON", 2, T["cancel"], "TABSTOP"),
                                    ("PUSHBUTTON", 9, T["help"], "TABSTOP")], b)
    return d.size()


def dlg_300(T, S):
    d = Dialog(300, T["x.cap"])
    W, H = 252, 218
    fx, fy, fw, fh = M, M, W - 2 * M, 184
    d.add("OWNERDRAW", 121, "", fx, fy, fw, fh)
    # texts drawn over the lower, light part of the picture
    tx, twd = fx + 8, fw - 16
    y = fy + 102
    d.add("CTEXT", 101, "Ver.", tx, y, twd, LH, "HIDDEN")
    d.add("CTEXT", 102, "THERMAL  NT ", tx, y + 10, twd, LH, "HIDDEN")
    d.add("CTEXT", 103, T["x.title"], tx, y + 24, twd, LH, "HIDDEN")
    d.add("CTEXT", 104, T["x.sub"], tx, y + 34, twd, LH, "HIDDEN")
    d.add("CTEXT", 105, T["x.line1"], tx, y + 46, twd, LH, "HIDDEN")
    d.add("CTEXT", 106, T["x.line2"], tx, y + 56, twd, LH, "HIDDEN")
    half = twd // 2 - 20
    d.add("RTEXT", 107, T["x.details"], tx, y + 70, half, LH, "HIDDEN")
    d.add("LTEXT", 108, T["x.link"], tx + half, y + 70, twd - half, LH, "HIDDEN")
    d.add("DEFPUSHBUTTON", 1, T["ok"], W - M - 50, fy + fh + 6, 50, BH, "TABSTOP")
    return d.size(W, H)


# Layouts kept in files of their own beside this one.
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # nothing written beside the sources
import intl_layouts  # noqa: E402

intl_layouts.bind(sys.modules[__name__])

TEMPLATES = [dlg_107, dlg_108, dlg_109, dlg_110, dlg_111, dlg_112, dlg_113, dlg_114,
             dlg_115, dlg_130, dlg_131, dlg_218, intl_layouts.dlg_257, dlg_300]

# The advanced set-up templates of the other printer families and the immediate command dialogs.
import setup_layouts  # noqa: E402
TEMPLATES += setup_layouts.templates(Dialog)


def build(code, offset):
    en = load_texts("en")
    T = dict(en)
    if code != "en":
        own = load_texts(code)
        missing = sorted(k for k in en if k not in own and not k.startswith("x."))
        if missing:
            print("%s: untranslated keys: %s" % (code, ", ".join(missing)), file=sys.stderr)
        T.update(own)
    S = load_strings("en")
    S.update(load_strings(code))
    out = ["# Dialog templates of the %s set, laid out by layout/gen.py from layout/%s.texts." % (NAMES[code], code),
           "# Edit the texts or the layout there and run the script again.",
           "LANGUAGE %d" % offset, ""]
    errors = []
    for fn in TEMPLATES:
        if fn is dlg_300 and code != "en":
            continue  # the About template exists in the English set only
        d = fn(T, S)
        errors += ["%s %d: %s" % (code, d.id, e) for e in d.check()]
        out.append(d.render())
        out.append("")
    return "\n".join(out), errors


WEB_TEXTS = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(DIALOGS))),
                         "tools", "thermalui", "web", "texts.js")
WEB_SHARED = ("ok", "cancel")  # the dialogs' own words the page uses too


def web_texts():
    """The browser page's texts (keys w.* and WEB_SHARED) of every language, as the script
    tools/thermalui/web/texts.js, and the errors: a language lacking a text, or whose text has
    other {words} than the English one."""
    en = load_texts("en")
    keys = [k for k in en if k.startswith("w.") or k in WEB_SHARED]
    holes = lambda t: sorted(re.findall(r"\{(\w+)\}", t))
    errors, table = [], {}
    for code, _ in LANGS:
        own = load_texts(code)
        texts = {}
        for k in keys:
            if k not in own:
                errors.append("%s.texts: no %s (the page would show English)" % (code, k))
                continue
            if holes(own[k]) != holes(en[k]):
                errors.append("%s.texts: %s has %s, English %s" % (code, k, holes(own[k]), holes(en[k])))
            texts[k[2:] if k.startswith("w.") else k] = own[k]
        table[code] = texts
    import json
    out = ['"use strict";',
           "// The page's own texts in the languages of the dialogs, written by",
           "// src/resources/dialogs/layout/gen.py from the w.* texts of layout/<code>.texts:",
           "// edit them there and run the script again.",
           "const TEXTS = " + json.dumps(table, ensure_ascii=False, indent=1) + ";", ""]
    return "\n".join(out), errors


def emit(path, text, errors, check):
    """Writes `text` to `path` (or, checking, compares them); 1 when something is wrong."""
    for e in errors:
        print(e, file=sys.stderr)
    status = 1 if errors else 0
    if check:
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
        if old != text:
            print("%s is not up to date" % path, file=sys.stderr)
            status = 1
    else:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    return status


def main():
    check = "--check" in sys.argv
    codes = [a for a in sys.argv[1:] if not a.startswith("--")]
    status = 0
    for code, offset in LANGS:
        if codes and code not in codes:
            continue
        if not os.path.exists(os.path.join(HERE, code + ".texts")):
            continue
        text, errors = build(code, offset)
        status |= emit(os.path.join(DIALOGS, code + ".txt"), text, errors, check)
    if not codes:
        text, errors = web_texts()
        status |= emit(WEB_TEXTS, text, errors, check)
    return status


if __name__ == "__main__":
    sys.exit(main())
