define config.save_directory = "."
