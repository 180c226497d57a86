#!/usr/bin/python3
"""Builds resources/fonts/ZiraIcons.ttf, the program's icon font, from Google's Material Symbols.

The program draws every icon from one small font that is committed with the source, so the build
reads nothing from the machine. This script makes that font: it takes the variable Material
Symbols Outlined font from the npm package `material-symbols` (Apache-2.0), fixes its axes (weight
400, grade 0, optical size 24; fill 0 for the outlined form, 1 for the filled one), keeps only the
icons listed in icons.txt beside this script, and writes them under a family name of the program's
own, "Zira Icons", so that no font installed on a machine can stand in for it. Each icon gets a
code point of the private use area; the map from icon name to code point is written beside the
font, and the code draws icons by name through it.

Run it with Debian's Python, which has fontTools (packages fonttools and python3-brotli):

    /usr/bin/python3 tools/icon_font/make_icon_font.py

It fetches the pinned package version with `npm pack` into a temporary folder, or takes
`--source PATH` (the package's .tgz, its unpacked folder, or the .woff2 itself). It rewrites the
font, its code point map, the licence beside them, and the expected SHA-256 of the font in
resources/resources.cmake, which the configure step checks. The output is the same byte for byte
for the same input, so an unchanged icon list leaves the files unchanged.
"""

import argparse
import hashlib
import pathlib
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile

from fontTools import subset
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.boundsPen import ControlBoundsPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

PACKAGE = "material-symbols"
PACKAGE_VERSION = "0.47.5"
SOURCE_FONT = "material-symbols-outlined.woff2"

FAMILY = "Zira Icons"
POSTSCRIPT_NAME = "ZiraIcons-Regular"
FONT_FILE = "ZiraIcons.ttf"
CODEPOINTS_FILE = "ZiraIcons.codepoints"

# The first code point handed out; icons follow in the order of icons.txt.
FIRST_CODEPOINT = 0xE000
FIXED_AXES = {"wght": 400, "GRAD": 0, "opsz": 24}
FILL = {"outlined": 0, "filled": 1}

REPO = pathlib.Path(__file__).resolve().parents[2]
ICON_LIST = pathlib.Path(__file__).resolve().with_name("icons.txt")
FONT_DIR = REPO / "resources" / "fonts"
RESOURCES_CMAKE = REPO / "resources" / "resources.cmake"


def read_icon_list():
    icons = []
    seen = set()
    for number, line in enumerate(ICON_LIST.read_text(encoding="utf-8").splitlines(), start=1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        fields = line.split()
        if len(fields) != 3 or fields[2] not in FILL or not re.fullmatch(r"[a-z0-9_]+", fields[0]):
            sys.exit(f"{ICON_LIST}:{number}: expected 'name glyph filled|outlined', got: {line}")
        if fields[0] in seen:
            sys.exit(f"{ICON_LIST}:{number}: {fields[0]} is listed twice")
        seen.add(fields[0])
        icons.append(tuple(fields))
    return icons


def fetch_package(folder):
    subprocess.run(["npm", "pack", "--silent", f"{PACKAGE}@{PACKAGE_VERSION}"], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)
    return next(pathlib.Path(folder).glob(f"{PACKAGE}-*.tgz"))


def unpack(source, folder):
    """The source font and the package's licence text, from a .tgz, a folder or a .woff2."""
    source = pathlib.Path(source)
    if source.suffix == ".woff2":
        licence = source.with_name("LICENSE")
        return source, licence if licence.exists() else None
    if source.is_file():
        with tarfile.open(source) as archive:
            archive.extractall(folder, members=[m for m in archive.getmembers()
                                                if m.name in (f"package/{SOURCE_FONT}", "package/LICENSE")])
        source = pathlib.Path(folder) / "package"
    return source / SOURCE_FONT, source / "LICENSE"


def glyph_for(font, glyph, form):
    # The filled form of an icon is a glyph of its own ("delete.fill") where its shape differs;
    # the font switches to it near fill 1.
    if form == "filled" and f"{glyph}.fill" in font.getGlyphOrder():
        return f"{glyph}.fill"
    return glyph


def build(source_font, icons):
    variable = TTFont(source_font)
    order = set(variable.getGlyphOrder())
    for name, glyph, _ in icons:
        if glyph not in order:
            sys.exit(f"{name}: Material Symbols has no glyph {glyph}")

    # Instancing works on every glyph of the font: cut it down to ours first.
    wanted = sorted({glyph_for(variable, glyph, form) for _, glyph, form in icons})
    options = subset.Options()
    options.layout_features = []
    options.name_IDs = ["*"]
    options.glyph_names = True
    options.notdef_outline = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(glyphs=wanted)
    subsetter.subset(variable)

    instances = {form: instancer.instantiateVariableFont(variable, dict(FIXED_AXES, FILL=fill), inplace=False)
                 for form, fill in FILL.items() if any(f == form for _, _, f in icons)}

    units_per_em = variable["head"].unitsPerEm
    glyphs = {".notdef": TTGlyphPen(None).glyph()}
    metrics = {".notdef": (units_per_em, 0)}
    cmap = {}
    for index, (name, glyph, form) in enumerate(icons):
        instance = instances[form]
        glyph_set = instance.getGlyphSet()
        source_name = glyph_for(instance, glyph, form)
        pen = TTGlyphPen(glyph_set)  # draws components out into plain outlines
        glyph_set[source_name].draw(pen)
        glyphs[name] = pen.glyph()
        bounds = ControlBoundsPen(glyph_set)
        glyph_set[source_name].draw(bounds)
        left = int(bounds.bounds[0]) if bounds.bounds else 0
        metrics[name] = (instance["hmtx"][source_name][0], left)
        cmap[FIRST_CODEPOINT + index] = name

    source_names = variable["name"]
    copyright_notice = source_names.getDebugName(0)
    version = source_names.getDebugName(5)

    builder = FontBuilder(units_per_em, isTTF=True)
    builder.setupGlyphOrder(list(glyphs))
    builder.setupCharacterMap(cmap)
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics(metrics)
    # Every icon fills one em square resting on the baseline, so the line is exactly that square:
    # centring a line of the font centres the icon.
    builder.setupHorizontalHeader(ascent=units_per_em, descent=0)
    builder.setupOS2(sTypoAscender=units_per_em, sTypoDescender=0, sTypoLineGap=0, usWinAscent=units_per_em,
                     usWinDescent=0, usWeightClass=400, achVendID="NONE", version=4,
                     fsSelection=(1 << 6) | (1 << 7))  # regular, use the typographic metrics
    builder.setupNameTable({
        "copyright": copyright_notice,
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": f"{POSTSCRIPT_NAME};{version}",
        "fullName": f"{FAMILY} Regular",
        "version": version,
        "psName": POSTSCRIPT_NAME,
        "description": (f"A subset of Material Symbols Outlined ({version}) made for Zira Device Discovery: "
                        "weight 400, grade 0, optical size 24, filled and outlined forms, "
                        "icons on private use code points."),
        "licenseDescription": "Licensed under the Apache License, Version 2.0.",
        "licenseInfoURL": "https://www.apache.org/licenses/LICENSE-2.0",
    }, mac=False)
    builder.setupPost(keepGlyphNames=True)
    builder.setupMaxp()
    # Dates from the source, so that the same input gives the same file.
    builder.font["head"].created = variable["head"].created
    builder.font["head"].modified = variable["head"].modified
    return builder.font, cmap


def write_outputs(font, cmap, licence):
    FONT_DIR.mkdir(parents=True, exist_ok=True)
    font_path = FONT_DIR / FONT_FILE
    font.save(font_path)
    lines = [f"{name} {codepoint:04x}\n" for codepoint, name in sorted(cmap.items())]
    (FONT_DIR / CODEPOINTS_FILE).write_text("".join(lines), encoding="utf-8", newline="\n")
    if licence is not None and licence.exists():
        shutil.copyfile(licence, FONT_DIR / "LICENSE")

    digest = hashlib.sha256(font_path.read_bytes()).hexdigest()
    cmake = RESOURCES_CMAKE.read_text(encoding="utf-8")
    updated, count = re.subn(r'set\(ZIRA_ICON_FONT_SHA256 "[0-9a-f]*"\)', f'set(ZIRA_ICON_FONT_SHA256 "{digest}")',
                             cmake)
    if count != 1:
        sys.exit(f"{RESOURCES_CMAKE}: no line set(ZIRA_ICON_FONT_SHA256 \"...\") to update; the font's "
                 f"SHA-256 is {digest}")
    RESOURCES_CMAKE.write_text(updated, encoding="utf-8", newline="\n")
    return font_path, digest


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", help="the material-symbols package (.tgz or folder) or its .woff2 font")
    arguments = parser.parse_args()
    icons = read_icon_list()
    with tempfile.TemporaryDirectory() as folder:
        source = arguments.source or fetch_package(folder)
        source_font, licence = unpack(source, folder)
        font, cmap = build(source_font, icons)
        font_path, digest = write_outputs(font, cmap, licence)
    print(f"{font_path.relative_to(REPO)}: {len(cmap)} icons, {font_path.stat().st_size} bytes, SHA-256 {digest}")


if __name__ == "__main__":
    main()
