// The renderers the annotation layer tries before the viewer's own, in order (the first that matches
// an annotation draws it): measurements first, since a measurement is also a line, then the own kinds.
import type { BoxedAnnotationRenderer } from "@embedpdf/plugin-annotation/react";
import { ownRenderers } from "../annotations/own/renderers";
import { measureRenderer } from "../measure/MeasureView";

export const annotationRenderers: BoxedAnnotationRenderer[] = [measureRenderer, ...ownRenderers];
