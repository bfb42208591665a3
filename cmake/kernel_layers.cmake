# The layers of the kernel, lowest first: a folder each, and a file may include only its own layer
# and those below it.
set(KERNEL_SUBSYSTEMS platform runtime model splinelib spline geometry pointeval
    surfint curveint operations sweep faceter)

# The rooms of the wide layers, lowest first: a sub-folder each, and a file in a room may include
# only its own room and those before it (and a layer's top-level files, which sit below its rooms).
# Layers not listed have sub-folders that use each other both ways, so no order holds between them.
set(KERNEL_ROOMS_runtime settings messages memory values containers polynomials startup)
set(KERNEL_ROOMS_splinelib core curves surfaces fitting projection)
set(KERNEL_ROOMS_pointeval evaluation relations polynomials curve_surface_search local_models
    surface_pairs patch)
set(KERNEL_ROOMS_surfint records pair_curve_hits point_lists marching plane_sections analytic_pairs
    cone_pairs torus_pairs general)
set(KERNEL_ROOMS_curveint area closest_points rays containment)
set(KERNEL_ROOMS_operations edges tidying faces building stitching offsets boolean loft)
