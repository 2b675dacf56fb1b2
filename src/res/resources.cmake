# The product's resources, as TYPE ID FILE triples for nox_embed_resources.
set(NOX_PRODUCT_RESOURCES)
