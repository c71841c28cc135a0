// The module is assembled from the folder libraries linked whole into it.
