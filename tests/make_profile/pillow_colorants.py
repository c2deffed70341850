"""Prints what Pillow's ImageCms reads of each ICC profile named on the command line, one
JSON object per line: class, colour space, connection space, version, description, the
colorant columns (rXYZ, gXYZ, bXYZ), the media white point and whether chad is there.

A second reader beside Little CMS for the tests of made profiles: Pillow bundles its own
reading of the tags, so a fault that Little CMS forgives in the tool's writing shows here."""
import json
import sys

from PIL import ImageCms

for path in sys.argv[1:]:
    profile = ImageCms.getOpenProfile(path).profile
    print(json.dumps({
        "class": profile.device_class,
        "colour_space": profile.xcolor_space.strip(),
        "connection_space": profile.connection_space.strip(),
        "version": profile.version,
        "description": profile.profile_description,
        "colorants": [list(c[0]) for c in (profile.red_colorant, profile.green_colorant,
                                           profile.blue_colorant)],
        "white": list(profile.media_white_point[0]),
        "chad": profile.chromatic_adaptation is not None,
    }))
