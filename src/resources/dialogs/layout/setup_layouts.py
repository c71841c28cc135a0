"""Layouts of the advanced printer set-up templates of every printer family (200 to 217, 219 to
223; 218 is laid out in gen.py) and of the immediate command dialogs (252, 256).

Each template is a list of columns, each column a list of group boxes, each group box a list of
rows. A row binds a control id to a text key of the <code>.texts files; the layout measures the
texts of each language and sizes labels, fields and group boxes so that every text fits.

Rows:
  ("radio", id, key)                 automatic radio button; consecutive radios are one group
  ("check", id, key)                 automatic check box
  ("length", id, key, unit)          label, length field, unit label (id `unit`)
  ("number", id, key[, label[, suffix, suffix_key]])  label (id `label`), number field, suffix
  ("radionum", id, key, field, suffix_key)  radio with a number field and a suffix beside it
  ("combo", id, key[, label])        label and drop-down list
  ("scroll", id, key, percent)       label, scroll bar and its percentage (static `percent`)
  ("text", id, key)                  a static text
  ("value", id, key)                 label and a static text that the dialog fills
  ("button", id, key)                push button
  ("pitch", id, key, button, button_key)  label, signed field and a push button beside it
A key starting with "=" is a literal text (numbers, the same in every language).
"""

M = 7
BH = 14
EH = 12
CH = 10
LH = 8
FIELD = 44        # length field
NUMBER = 32       # number field
COMBO = 96        # drop-down list
SCROLL = 96       # scroll bar
PERCENT = 24      # "100%"
VALUE = 96        # filled static
GROUP_PAD = 8


def tw(text):
    return 4 * len(text)


def text_of(T, key):
    return key[1:] if key.startswith("=") else T[key]


class Layout:
    def __init__(self, T, S, Dialog):
        self.T, self.S, self.Dialog = T, S, Dialog
        self.units = max(tw(S.get(153, "cm")), tw(S.get(154, "inch")), tw(T["dots"])) + 4

    def label_width(self, rows):
        keys = [r[2] for r in rows if r[0] in ("length", "number", "combo", "scroll", "value", "pitch")]
        return max([tw(text_of(self.T, k)) for k in keys] + [0]) + 6

    def row_width(self, row, L):
        T = self.T
        kind = row[0]
        if kind in ("radio", "check"):
            return tw(text_of(T, row[2])) + 14
        if kind == "length":
            return L + FIELD + 4 + self.units
        if kind == "number":
            suffix = tw(text_of(T, row[5])) + 2 if len(row) > 5 else 0
            return L + NUMBER + (4 + suffix if suffix else 0)
        if kind == "radionum":
            return tw(text_of(T, row[2])) + 14 + 4 + NUMBER + 4 + tw(text_of(T, row[4])) + 2
        if kind == "combo":
            return L + COMBO
        if kind == "scroll":
            return L + SCROLL + 4 + PERCENT
        if kind == "text":
            return tw(text_of(T, row[2]))
        if kind == "value":
            return L + VALUE
        if kind == "button":
            return max(60, tw(text_of(T, row[2])) + 10)
        if kind == "pitch":
            return L + NUMBER + 4 + max(60, tw(text_of(T, row[4])) + 10)
        raise ValueError(kind)

    @staticmethod
    def row_height(row):
        return {"radio": 14, "check": 14, "text": 12, "button": BH + 4}.get(row[0], 16)

    def group_size(self, group):
        caption, gid, rows = group
        L = self.label_width(rows)
        w = max([self.row_width(r, L) for r in rows] + [tw(text_of(self.T, caption)) + 10 - 2 * GROUP_PAD])
        h = 12 + sum(self.row_height(r) for r in rows) + 4
        return w + 2 * GROUP_PAD, h

    def emit_group(self, d, x, y, w, group):
        T = self.T
        caption, gid, rows = group
        L = self.label_width(rows)
        d.add("GROUPBOX", gid, text_of(T, caption), x, y, w, self.group_size(group)[1])
        ix, iw = x + GROUP_PAD, w - 2 * GROUP_PAD
        yy = y + 12
        after_radios = []  # fields beside radios, emitted once the radio group is complete
        prev_radio = False
        for row in rows:
            kind = row[0]
            radio = kind in ("radio", "radionum")
            if prev_radio and not radio:
                for a in after_radios:
                    d.add(*a)
                after_radios = []
            first = ["GROUP"] if radio != prev_radio or not radio else []
            if kind == "radio":
                d.add("AUTORADIOBUTTON", row[1], text_of(T, row[2]), ix, yy, iw, CH, *(first + ["TABSTOP"] if first else []))
            elif kind == "radionum":
                rw = tw(text_of(T, row[2])) + 14
                d.add("AUTORADIOBUTTON", row[1], text_of(T, row[2]), ix, yy, rw, CH, *(first + ["TABSTOP"] if first else []))
                after_radios.append(("EDITTEXT", row[3], "", ix + rw + 4, yy - 1, NUMBER, EH, "GROUP", "TABSTOP"))
                sk = text_of(T, row[4])
                after_radios.append(("LTEXT", -1, sk, ix + rw + 4 + NUMBER + 4, yy + 1, tw(sk) + 2, LH))
            elif kind == "check":
                d.add("AUTOCHECKBOX", row[1], text_of(T, row[2]), ix, yy, iw, CH, "GROUP", "TABSTOP")
            elif kind == "length":
                d.add("LTEXT", -1, text_of(T, row[2]), ix, yy + 2, L - 4, LH, "GROUP")
                d.add("EDITTEXT", row[1], "", ix + L, yy, FIELD, EH, "TABSTOP")
                d.add("LTEXT", row[3], T["dots"], ix + L + FIELD + 4, yy + 2, self.units, LH)
            elif kind == "number":
                label = row[3] if len(row) > 3 else -1
                d.add("LTEXT", label, text_of(T, row[2]), ix, yy + 2, L - 4, LH, "GROUP")
                d.add("EDITTEXT", row[1], "", ix + L, yy, NUMBER, EH, "TABSTOP")
                if len(row) > 5:
                    sk = text_of(T, row[5])
                    d.add("LTEXT", row[4], sk, ix + L + NUMBER + 4, yy + 2, tw(sk) + 2, LH)
            elif kind == "combo":
                label = row[3] if len(row) > 3 else -1
                d.add("LTEXT", label, text_of(T, row[2]), ix, yy + 2, L - 4, LH, "GROUP")
                d.add("COMBOBOX", row[1], "", ix + L, yy, iw - L, 80, "DROPDOWNLIST", "VERT", "TABSTOP")
            elif kind == "scroll":
                d.add("LTEXT", -1, text_of(T, row[2]), ix, yy + 2, L - 4, LH, "GROUP")
                d.add("SCROLLBAR", row[1], "", ix + L, yy + 1, iw - L - 4 - PERCENT, 10, "HORZ", "TABSTOP")
                d.add("RTEXT", row[3], "0%", ix + iw - PERCENT, yy + 2, PERCENT, LH)
            elif kind == "text":
                d.add("LTEXT", row[1], text_of(T, row[2]), ix, yy + 2, iw, LH, "GROUP")
            elif kind == "value":
                d.add("LTEXT", -1, text_of(T, row[2]), ix, yy + 2, L - 4, LH, "GROUP")
                d.add("LTEXT", row[1], "", ix + L, yy + 2, iw - L, LH)
            elif kind == "button":
                d.add("PUSHBUTTON", row[1], text_of(T, row[2]), ix, yy, iw, BH, "GROUP", "TABSTOP")
            elif kind == "pitch":
                d.add("LTEXT", -1, text_of(T, row[2]), ix, yy + 2, L - 4, LH, "GROUP")
                d.add("EDITTEXT", row[1], "", ix + L, yy, NUMBER, EH, "TABSTOP")
                d.add("PUSHBUTTON", row[3], text_of(T, row[4]), ix + L + NUMBER + 4, yy - 1, iw - L - NUMBER - 4, BH,
                      "TABSTOP")
            yy += self.row_height(row)
            prev_radio = radio
        for a in after_radios:
            d.add(*a)

    def build(self, did, caption, columns, extra_buttons):
        T = self.T
        d = self.Dialog(did, text_of(T, caption))
        x = M
        bottom = M
        for column in columns:
            cw = max(self.group_size(g)[0] for g in column)
            y = M
            for g in column:
                self.emit_group(d, x, y, cw, g)
                y += self.group_size(g)[1] + 6
            bottom = max(bottom, y - 6)
            x += cw + 6
        right = x - 6
        names = [text_of(T, b[2]) for b in extra_buttons] + [T["ok"], T["cancel"], T["help"]]
        b = max([50] + [tw(n) + 10 for n in names])
        by = bottom + 10
        bx = M
        for kind, bid, key, *flags in extra_buttons:
            d.add(kind, bid, text_of(T, key), bx, by, b, BH, *flags)
            bx += b + 4
        main = [("DEFPUSHBUTTON", 1, T["ok"], "TABSTOP"), ("PUSHBUTTON", 2, T["cancel"], "TABSTOP"),
                ("PUSHBUTTON", 9, T["help"], "TABSTOP")]
        # the main buttons on the right, under the extra ones when the row is too narrow
        if bx + 3 * b + 8 + 4 > right:
            if extra_buttons:
                by += BH + 6
            right = max(right, M + 3 * b + 8)
        xx = right - 3 * b - 8
        for kind, bid, text, *flags in main:
            d.add(kind, bid, text, xx, by, b, BH, *flags)
            xx += b + 4
        return d.size()


SENSOR3 = lambda a, b, c: ("a.sensor", -1, [("radio", a, "a.vertical"), ("radio", b, "a.mark"), ("radio", c, "a.cont")])
CUTTER = ("su.cutgrp", -1, [("radio", 301, "su.cutjob"), ("radionum", 302, "a.cut", 304, "a.labels"),
                            ("radio", 303, "su.nocut")])
ADVANCED_BUTTONS = [("PUSHBUTTON", 306, "a.other", "HIDDEN", "TABSTOP"),
                    ("PUSHBUTTON", 149, "su.twocolor", "HIDDEN", "TABSTOP")]

ADVANCED = {
    200: [[SENSOR3(102, 103, 104),
           ("a.ref", -1, [("length", 118, "a.xoff", 127), ("length", 119, "a.yoff", 128)])],
          [CUTTER,
           ("a.options", -1, [("check", 107, "su.immediate"), ("check", 120, "su.groups"),
                              ("number", 124, "su.groupsize", 121, 122, "a.labels"), ("text", 123, "su.range32")])]],
    201: [[("a.sensor", -1, [("radio", 108, "a.vertical"), ("radio", 109, "a.mark")]),
           ("su.media", -1, [("radio", 150, "su.tt"), ("radio", 106, "su.dt")])],
          [("a.options", -1, [("radio", 101, "su.tear"), ("radio", 102, "a.peel"), ("radio", 103, "su.cutter"),
                              ("radio", 104, "su.rewind")]),
           ("su.printing", -1, [("check", 110, "su.pause"), ("number", 100, "su.groupcount")])]],
    202: [[("a.sensor", -1, [("radio", 108, "a.vertical"), ("radio", 106, "a.mark"), ("radio", 150, "su.notch")]),
           ("su.positions", -1, [("length", 109, "su.formedge", 115), ("length", 110, "a.backfeed", 116),
                                 ("length", 111, "su.paperout", 117)])],
          [("su.cutgrp", -1, CUTTER[2] + [("number", 112, "su.cuttime")]),
           ("a.options", -1, [("check", 100, "su.immediate"), ("check", 101, "su.dual"), ("check", 102, "su.ribbon"),
                              ("check", 103, "su.slashed"), ("check", 104, "su.fastgr"), ("check", 118, "su.pause"),
                              ("check", 120, "su.countgroups")])]],
    203: [[SENSOR3(104, 101, 102),
           ("a.gap", -1, [("length", 105, "a.length", 108), ("length", 106, "a.offset", 109)])],
          [("su.media", -1, [("radio", 114, "su.tt"), ("radio", 115, "su.dt")]),
           ("a.options", -1, [("check", 111, "a.peel"), ("length", 116, "su.peelpos", 117), ("check", 110, "su.contform"),
                              ("check", 112, "su.fastgr")])]],
    204: [[("a.sensor", -1, [("radio", 104, "a.vertical"), ("radio", 106, "a.mark"), ("radio", 108, "a.cont"),
                             ("radio", 112, "su.notch")]),
           ("a.gap", -1, [("length", 109, "a.length", 105)])],
          [("a.options", -1, [("radio", 110, "su.tear"), ("radio", 111, "a.peel"), ("length", 113, "a.backfeed", 114)]),
           ("su.media", -1, [("check", 103, "su.dt"), ("check", 102, "su.ribbon"), ("check", 115, "su.fastgr")])]],
    205: [[SENSOR3(102, 103, 104), ("su.positions", -1, [("length", 100, "su.formedge", 127)])]],
    206: [[SENSOR3(110, 111, 112),
           ("su.media", -1, [("radio", 109, "su.tt"), ("radio", 108, "su.dt")]),
           ("a.gap", -1, [("length", 120, "a.offset", 127)])],
          [("su.adjust", -1, [("scroll", 113, "su.hpos", 116), ("scroll", 114, "su.vpos", 117)]),
           ("a.options", -1, [("check", 115, "su.contform")])]],
    207: [[SENSOR3(108, 106, 150),
           ("su.positions", -1, [("length", 109, "su.formedge", 115), ("length", 110, "a.backfeed", 116),
                                 ("length", 111, "su.paperout", 117)])],
          [("a.options", -1, [("check", 103, "su.slashed"), ("check", 104, "su.fastgr"), ("check", 118, "su.pause"),
                              ("check", 119, "su.contform"), ("number", 112, "su.cuttime")]),
           ("su.prod", 121, [("radio", 122, "su.slotA"), ("radio", 123, "su.slotB"), ("radio", 124, "su.slotC"),
                             ("radio", 125, "su.slotD"), ("radio", 126, "a.none")])]],
    208: [[("a.sensor", -1, [("radio", 104, "a.vertical"), ("radio", 108, "a.cont")])]],
    209: [[("a.sensor", -1, [("radio", 101, "a.vertical"), ("radio", 102, "a.mark")]),
           ("a.gap", -1, [("length", 105, "a.length", 106), ("length", 103, "a.offset", 104)])],
          [("su.printing", -1, [("radio", 108, "su.afterjob"), ("radio", 109, "su.immediate")]),
           ("a.options", -1, [("check", 107, "su.fastgr"), ("check", 110, "su.pause")])]],
    210: [[SENSOR3(109, 110, 111),
           ("su.media", -1, [("radio", 103, "su.tt"), ("radio", 104, "su.dt")]),
           ("su.positions", -1, [("length", 118, "su.lablen", 117), ("length", 107, "su.gaplen", 116),
                                 ("length", 101, "su.gapoff", 114), ("length", 100, "su.formedge", 113),
                                 ("length", 102, "a.backfeed", 115)])],
          [("a.options", -1, [("combo", 119, "su.pmode"), ("check", 106, "su.cutter"), ("check", 108, "su.ribbon"),
                              ("check", 112, "su.contform"), ("check", 121, "su.retract"),
                              ("number", 105, "su.sens"), ("number", 120, "su.darkadj")])]],
    211: [[("su.media", -1, [("combo", 111, "su.medium"), ("combo", 112, "su.sensor")]),
           ("a.gap", -1, [("length", 105, "a.length", 106), ("length", 107, "a.offset", 108)])],
          [("a.options", -1, [("check", 109, "su.contform"), ("check", 110, "a.peel")])]],
    212: [[("su.media", -1, [("radio", 100, "su.tt"), ("radio", 101, "su.dt")]),
           ("a.sensor", -1, [("radio", 102, "a.mark"), ("radio", 103, "a.cont"), ("radio", 104, "su.notch"),
                             ("radio", 105, "su.auto")])],
          [("a.gap", -1, [("length", 125, "a.length", 129), ("length", 126, "a.offset", 130)]),
           ("a.options", -1, [("check", 106, "su.cutter"), ("check", 107, "su.immediate")])]],
    213: [[("a.sensor", -1, [("radio", 100, "a.vertical"), ("radio", 101, "a.mark"), ("radio", 103, "a.cont"),
                             ("radio", 102, "su.notch")]),
           ("a.gap", -1, [("length", 111, "a.length", 113), ("length", 112, "a.offset", 114)]),
           CUTTER],
          [("a.options", -1, [("check", 105, "a.peel"), ("length", 107, "a.backfeed", 115), ("check", 106, "su.ribbon"),
                              ("check", 109, "su.slashed"), ("check", 108, "su.pause"), ("check", 110, "su.dual"),
                              ("check", 104, "su.fastgr")])]],
    214: [[("a.gap", -1, [("length", 100, "a.length", 101)]), ("su.media", -1, [("combo", 102, "su.medium")])]],
    215: [[("a.gap", -1, [("length", 105, "a.length", 108)]),
           ("su.positions", -1, [("length", 113, "su.formedge", 109)])]],
    216: [[("su.media", -1, [("radio", 113, "su.tt"), ("radio", 114, "su.dt"), ("combo", 111, "su.medium"),
                             ("number", 115, "su.heat"), ("number", 116, "su.speed"),
                             ("number", 117, "su.tension", 118)]),
           ("a.options", -1, [("check", 121, "su.ribbon")])],
          [("a.gap", -1, [("combo", 120, "su.form"), ("length", 105, "a.length", 106), ("length", 107, "a.offset", 108),
                          ("combo", 112, "su.sensor")]),
           ("su.output", -1, [("radio", 125, "su.tear"), ("radio", 110, "su.cutter"), ("radio", 122, "a.peel"),
                              ("radio", 123, "su.rewind"), ("radio", 124, "su.applic")])]],
    217: [[("a.sensor", 155, [("radio", 141, "a.vertical"), ("radio", 140, "a.mark"), ("radio", 139, "a.cont")]),
           ("su.media", 108, [("radio", 148, "su.tt"), ("radio", 144, "su.dt"), ("radio", 145, "su.synth"),
                              ("radio", 146, "su.tags"), ("radio", 147, "su.linerless")]),
           ("su.stock", -1, [("radio", 138, "su.labelform"), ("radio", 137, "su.contform")])],
          [("a.ref", -1, [("length", 118, "a.xoff", 127), ("length", 119, "a.yoff", 128)]),
           ("a.gap", -1, [("length", 136, "a.offset", 129)]),
           ("a.options", -1, [("length", 120, "a.backfeed", 130), ("check", 107, "su.immediate")])],
          [("su.modegrp", 153, [("combo", 152, "su.pmode", 156), ("combo", 150, "su.position", 154)]),
           CUTTER]],
    219: [[("a.ref", -1, [("length", 100, "a.xoff", 101), ("length", 102, "a.yoff", 103)]),
           ("a.options", -1, [("radio", 104, "su.tear"), ("radio", 105, "su.cutter")])]],
    220: [[("a.gap", -1, [("length", 100, "a.length", 101), ("length", 102, "a.offset", 103)]),
           ("a.options", -1, [("radio", 106, "su.tear"), ("radio", 107, "a.peel"), ("radio", 108, "su.cutter"),
                              ("radio", 109, "su.rewind"), ("length", 104, "a.backfeed", 105)])],
          [("su.settings", -1, [("check", 110, "su.contform"), ("check", 111, "su.dt"), ("check", 114, "im.mark"),
                                ("check", 113, "su.pause"), ("check", 115, "su.immediate"), ("check", 116, "su.dual")])]],
    221: [[("a.gap", -1, [("length", 100, "a.length", 101)])]],
    222: [[("a.options", -1, [("check", 102, "a.peel"), ("check", 103, "su.ribbon"), ("check", 104, "su.pause")])]],
    223: [[("a.ref", -1, [("length", 118, "a.xoff", 127), ("length", 119, "a.yoff", 128)]),
           ("a.options", -1, [("length", 120, "a.backfeed", 130), ("check", 107, "su.immediate")])],
          [("su.modegrp", -1, [("value", 166, "su.pmode")]), CUTTER]],
}

IMMEDIATE = {
    # family 202: the configuration command
    252: [[("im.speed", -1, [("radio", i, "=%d" % (n + 1)) for n, i in enumerate((201, 202, 203, 204, 205, 206, 208, 209))])],
          [("su.media", -1, [("radio", 210, "su.tt"), ("radio", 211, "su.dt")]),
           ("a.sensor", -1, [("radio", 212, "im.gap"), ("radio", 213, "im.mark")]),
           ("a.options", -1, [("check", 214, "im.autocal"), ("check", 215, "im.headcheck"), ("check", 216, "im.cutter"),
                              ("button", 217, "im.send")])]],
    # family 206: framed commands
    256: [[("im.commands", -1, [("button", 118, "im.status"), ("button", 119, "im.calibrate"),
                                ("button", 126, "im.test"), ("pitch", 120, "im.pitch", 121, "im.sendpitch")])],
          [("im.serial", -1, [("combo", 117, "im.baud"), ("text", -1, "im.parity"), ("radio", 112, "a.none"),
                              ("radio", 113, "im.peven"), ("radio", 114, "im.podd"), ("text", -1, "im.bits"),
                              ("radio", 115, "=8"), ("radio", 116, "=7"), ("text", -1, "im.stop"),
                              ("radio", 110, "=1"), ("radio", 111, "=2"), ("button", 125, "im.setserial")])]],
}


def templates(Dialog):
    """The layout functions of these templates, for gen.py's list."""
    def make(did, columns, caption, buttons):
        def fn(T, S):
            return Layout(T, S, Dialog).build(did, caption, columns, buttons)
        fn.__name__ = "dlg_%d" % did
        return fn
    return ([make(i, c, "a.cap", ADVANCED_BUTTONS) for i, c in sorted(ADVANCED.items())] +
            [make(i, c, "im.cap", []) for i, c in sorted(IMMEDIATE.items())])
