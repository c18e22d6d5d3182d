"""Reads the parameter table in core/ParamTable.cpp and makes each parameter's name.

The one place the tools read the table from: tools/paramids/generate_param_ids.py writes
core/ParamIds.h from it, tools/uidesc/generate_uidesc.py lays out the editor by these
names. A name is the title in UpperCamelCase with a k prefix ("Wet Mix" -> kWetMix,
"Reverb EQ 3.5k" -> kReverbEQ3p5k, "ER -> Tail" -> kERToTail). Words in capitals longer
than two letters are capitalised (DOZIZ -> Doziz, LFO -> Lfo), shorter ones (EQ, ER, OS)
stay as they are.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TABLE = os.path.join(ROOT, "core", "ParamTable.cpp")

# One row of the table: {ID, "title", "unit", min, max, default, toggle},
ROW = re.compile(r'^\s*\{(\d+), "((?:[^"\\]|\\.)*)", "(?:[^"\\]|\\.)*", [^}]*\},\s*$')


class Param:
    def __init__(self, pid, title):
        self.id, self.title = pid, title
        self.name = name_of(title)


def word_part(word):
    if word == "kHz":
        return word
    letters = [c for c in word if c.isalpha()]
    if len(letters) > 2 and all(c.isupper() for c in letters) and word[0].isalpha():
        return word[0] + word[1:].lower()
    return word[0].upper() + word[1:]


def name_of(title):
    text = title.replace("->", " To ")
    text = re.sub(r"(\d)\.(\d)", r"\1p\2", text)   # "3.5k" -> "3p5k"
    words = [w for w in re.split(r"[^A-Za-z0-9]+", text) if w]
    return "k" + "".join(word_part(w) for w in words)


def read_table():
    """The table's parameters in ID order; fails when two titles make the same name."""
    params = []
    with open(TABLE, encoding="utf-8") as f:
        for line in f:
            m = ROW.match(line)
            if m:
                params.append(Param(int(m.group(1)), m.group(2)))
    if not params:
        sys.exit(f"no parameter rows found in {TABLE}")
    params.sort(key=lambda p: p.id)
    seen = {}
    for p in params:
        if p.name in seen:
            sys.exit(f'"{p.title}" ({p.id}) and "{seen[p.name]}" both make the name {p.name}')
        seen[p.name] = p.title
    return params
