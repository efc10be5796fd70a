init python:
    define config.save_directory = "Novela-1234"
