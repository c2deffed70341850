"""Shared fixtures of the Python package's tests.

Every test runs with its own HOME and XDG_* variables in a temporary folder, so the
library's located database files are the test's own: the user's below XDG_CONFIG_HOME and
the system's below the first of XDG_CONFIG_DIRS.
"""

import json
import os
import pathlib
from dataclasses import dataclass

import pytest

DATABASE_NAME = pathlib.Path("color/settings/tintora.json")
SOURCE_DIR = pathlib.Path(os.environ.get("TINTORA_SOURCE_DIR", pathlib.Path(__file__).parents[2]))


@dataclass
class Home:
    root: pathlib.Path
    user_db: pathlib.Path
    system_db: pathlib.Path

    def write_user(self, document):
        return write_json(self.user_db, document)

    def write_system(self, document):
        return write_json(self.system_db, document)


def write_json(path, document):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(document if isinstance(document, str) else json.dumps(document))
    return path


def devices_document(**classes):
    """A device database document holding the given classes' device lists."""
    return {"org": {"zephyrane": {"tintora": {"device": classes}}}}


@pytest.fixture(autouse=True)
def home(tmp_path, monkeypatch):
    root = tmp_path / "env"
    variables = {
        "HOME": root / "home",
        "XDG_CONFIG_HOME": root / "config",
        "XDG_CONFIG_DIRS": root / "xdg",
        "XDG_DATA_HOME": root / "data",
        "XDG_DATA_DIRS": root / "xdg-data",
        "XDG_CACHE_HOME": root / "cache",
    }
    for name, path in variables.items():
        path.mkdir(parents=True)
        monkeypatch.setenv(name, str(path))
    for name in ("SUDO_UID", "SUDO_GID", "TN_DEBUG"):
        monkeypatch.delenv(name, raising=False)
    return Home(root, variables["XDG_CONFIG_HOME"] / DATABASE_NAME,
                variables["XDG_CONFIG_DIRS"] / DATABASE_NAME)
