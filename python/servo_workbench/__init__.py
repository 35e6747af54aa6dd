"""A servo workbench in the browser, over the kovent and dunmere modules: find
the servos on a line, look at and change their memory, plot values over time.

    python -m servo_workbench [--port DEVICE --protocol rs|b3m [--rate RATE]]

serves the page and its JSON API on http://127.0.0.1:8750/ and prints the
address to open. The page uses only the API, which python/README.md documents.
"""

__version__ = "1.0.0"
