define config.save_directory = None
