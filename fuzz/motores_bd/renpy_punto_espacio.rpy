init python:
    config.save_directory = '. '
