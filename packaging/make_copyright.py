#!/usr/bin/env python3
"""Writes the package's machine-readable copyright file.

The game's own code, pictures and sounds are the maker's; every font the package ships comes from a
Debian font package, whose own copyright file says who holds it and under which licence. Those
paragraphs are carried over for the file the game ships, and each licence's full text once, on its own.

Usage: make_copyright.py OUTPUT DATADIR ENTRY...
  DATADIR  where the package installs the resources, e.g. usr/share/games/quorvex
  ENTRY    GAME_FILE|SOURCE_FONT|DEBIAN_PACKAGE[|SCRIPT]  (the build's list of fonts)
"""

import fnmatch
import os
import sys

FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"

OWN = """Files: *
Copyright: 2026 Morvane Interactive
License: LicenseRef-Morvane-proprietary
Comment: The program, its pictures (rendered from the game's own SVG sources) and its sounds
 (synthesised at build time from the game's own recipes)."""

OWN_LICENCE = """License: LicenseRef-Morvane-proprietary
 Copyright 2026 Morvane Interactive. All rights reserved.
 .
 This package may be installed and played, and copied unmodified as a whole.
 The fonts it carries are each under their own licence, given with them in this file."""

DERIVED = {
    "make_meter_font.py": "narrowed to a monospaced meter face with a comma added, marked for installable "
                          "embedding and renamed, as the licence asks of a modified version",
    "make_common_font.py": "narrowed to 80% of its width and renamed, as the licence asks of a modified version",
}


def paragraphs(path):
    """The copyright file's paragraphs, each a list of (field, value) with continuation lines kept."""
    result, current = [], []
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if not line.strip():
                if current:
                    result.append(current)
                current = []
            elif line[0] in " \t" and current:
                name, value = current[-1]
                current[-1] = (name, value + "\n" + line)
            elif ":" in line:
                name, value = line.split(":", 1)
                current.append((name.strip(), value.strip()))
    if current:
        result.append(current)
    return result


def field(paragraph, name):
    for key, value in paragraph:
        if key.lower() == name.lower():
            return value
    return None


def files_paragraph(paragraphs_, font_name):
    """The last Files paragraph whose patterns match the font's file name (the format's rule)."""
    found = None
    for p in paragraphs_:
        patterns = field(p, "Files")
        if patterns is None:
            continue
        for pattern in patterns.split():
            if fnmatch.fnmatch(font_name, pattern) or fnmatch.fnmatch(font_name, os.path.basename(pattern)):
                if not pattern.startswith("debian/"):
                    found = p
    return found


def licence_text(paragraphs_, short_name):
    for p in paragraphs_:
        if field(p, "Files") is None and (field(p, "License") or "").split("\n")[0].strip() == short_name:
            return field(p, "License")
    return None


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    output, datadir, entries = argv[1], argv[2], argv[3:]
    out = [f"Format: {FORMAT}\nUpstream-Name: QUORVEX\nUpstream-Contact: Morvane <games@morvane.invalid>", OWN]
    licences = {}
    for entry in entries:
        parts = entry.split("|")
        target, source, package = parts[0], parts[1], parts[2]
        script = parts[3] if len(parts) > 3 else ""
        copyright_file = f"/usr/share/doc/{package}/copyright"
        found = paragraphs(copyright_file)
        p = files_paragraph(found, os.path.basename(source))
        if p is None:
            sys.stderr.write(f"{copyright_file} has no paragraph for {source}\n")
            return 1
        licence = field(p, "License")
        short = licence.split("\n")[0].strip()
        text = licence if "\n" in licence else licence_text(found, short)
        if text is None:
            sys.stderr.write(f"{copyright_file} has no text of the licence {short}\n")
            return 1
        # Each licence's text once, in a paragraph of its own; the fonts' paragraphs name it.
        licences.setdefault(short, text)
        how = DERIVED.get(script, "copied unchanged under the game's font name")
        out.append(f"Files: {datadir}/Fonts/{target}\n"
                   f"Copyright: {field(p, 'Copyright')}\n"
                   f"License: {short}\n"
                   f"Comment: From {os.path.basename(source)} of the Debian package {package}, {how}.")
    out.extend(licences[name] if licences[name].startswith("License:") else f"License: {licences[name]}"
               for name in sorted(licences))
    out.append(OWN_LICENCE)
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
