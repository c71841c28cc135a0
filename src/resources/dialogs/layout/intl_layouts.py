"""Layout of the two-colour dialog (template 257), for gen.py.

gen.py binds itself here (bind) before it lays the templates out, so that this file uses the
generator's Dialog class, metrics and helpers without importing gen.py a second time.
"""

g = None  # the generator module


def bind(gen):
    global g
    g = gen


def dlg_257(T, S):
    """The colour zones: list, colour class, the two positions, add/change/delete, OK/Cancel/Help."""
    M, EH, CH, LH, BH = g.M, g.EH, g.CH, g.LH, g.BH
    tw, cw, bw = g.tw, g.cw, g.bw
    d = g.Dialog(257, T["t.cap"])
    units = max(tw(S.get(153, "cm")), tw(S.get(154, "inch"))) + 4
    L = max(tw(T["t.first"]), tw(T["t.second"])) + 6
    classes = ((159, "t.class1"), (158, "t.class2"), (160, "t.class3"))
    gw = max(max(cw(T[k]) for _, k in classes) + 16, tw(T["t.class"]) + 10, 8 + L + 50 + 4 + units + 8)
    lw = max(150, tw(T["t.list"]), gw)
    # the zones and the buttons that edit them
    d.add("LTEXT", -1, T["t.list"], M, M, lw, LH)
    d.add("LISTBOX", 157, "", M, M + 10, lw, 72, "VERT", "TABSTOP")
    side = bw(T["t.add"], T["t.change"], T["t.delete"], T["ok"], T["cancel"], T["help"])
    bx = M + lw + 8
    g.button_column(d, bx, M + 10, [("PUSHBUTTON", 163, T["t.add"], "TABSTOP"),
                                     ("PUSHBUTTON", 164, T["t.change"], "TABSTOP"),
                                     ("PUSHBUTTON", 165, T["t.delete"], "TABSTOP")], side)
    # the colour class of a new zone
    y = M + 10 + 72 + 8
    gh = 12 + 3 * 14 + 2
    d.add("GROUPBOX", -1, T["t.class"], M, y, gw, gh)
    for k, (cid, key) in enumerate(classes):
        d.add("AUTORADIOBUTTON", cid, T[key], M + 8, y + 12 + 14 * k, gw - 16, CH,
              *(["GROUP", "TABSTOP"] if k == 0 else []))
    # its two positions
    y += gh + 6
    for k, (key, eid, uid) in enumerate((("t.first", 161, 127), ("t.second", 162, 128))):
        yy = y + 18 * k
        d.add("LTEXT", -1, T[key], M, yy + 2, L - 4, LH, *(["GROUP"] if k == 0 else []))
        d.add("EDITTEXT", eid, "", M + L, yy, 50, EH, "TABSTOP")
        d.add("LTEXT", uid, "", M + L + 54, yy + 2, units, LH)
    # the dialog's own buttons, under the edit buttons
    g.button_column(d, bx, M + 10 + 72 + 8, [("DEFPUSHBUTTON", 1, T["ok"], "TABSTOP"),
                                             ("PUSHBUTTON", 2, T["cancel"], "TABSTOP"), None,
                                             ("PUSHBUTTON", 9, T["help"], "TABSTOP")], side)
    return d.size()
