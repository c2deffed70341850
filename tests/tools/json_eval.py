#!/usr/bin/env python3
"""Prints what a Python expression gives over a JSON document, the document bound to d.

Usage: json_eval.py FILE EXPRESSION (the expression may use the module json too). The document
is read strictly (a trailing NUL byte or any other stray byte fails), so that the tool tests
check that the tool wrote JSON that other readers take; a failure shows in the exit status.
"""
import json
import sys

with open(sys.argv[1], encoding="utf-8") as document:
    d = json.load(document)
print(eval(sys.argv[2], {"d": d, "json": json}))
