// The meeting pointer: a transparent canvas over the document area that draws fading red trails
// where the left button is held, and a red dot under the pointer. Nothing reaches the document.
import { useEffect, useRef } from "react";
import { useStore } from "zustand";
import { isModalOpen } from "../keys/keys";
import { endLaser, liveTrails, trailStrength, viewModes, type Trail } from "./viewModes";

const RED = "230, 32, 32";

export function PointerOverlay({ documentId }: { documentId: string }) {
  const on = useStore(viewModes, (s) => s.laser === documentId);
  if (!on) return null;
  return <PointerCanvas documentId={documentId} />;
}

function PointerCanvas({ documentId }: { documentId: string }) {
  const canvas = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const element = canvas.current;
    if (!element) return;
    const ctx = element.getContext("2d");
    let trails: Trail[] = [];
    let current: Trail | null = null;
    let hover: { x: number; y: number } | null = null;
    let frame = 0;

    const resize = () => {
      const dpr = window.devicePixelRatio || 1;
      element.width = Math.max(1, Math.round(element.clientWidth * dpr));
      element.height = Math.max(1, Math.round(element.clientHeight * dpr));
      request();
    };
    const observer = new ResizeObserver(resize);
    observer.observe(element);

    const draw = () => {
      frame = 0;
      if (!ctx) return;
      const dpr = window.devicePixelRatio || 1;
      const now = performance.now();
      trails = liveTrails(trails, now);
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, element.width, element.height);
      ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
      ctx.lineCap = "round";
      ctx.lineJoin = "round";
      for (const trail of trails) {
        const strength = trailStrength(trail, now);
        for (const [alpha, width] of [
          [0.25, 10],
          [0.95, 3.5],
        ]) {
          ctx.strokeStyle = `rgba(${RED}, ${alpha * strength})`;
          ctx.lineWidth = width;
          ctx.beginPath();
          trail.points.forEach((p, i) => (i === 0 ? ctx.moveTo(p.x, p.y) : ctx.lineTo(p.x, p.y)));
          if (trail.points.length === 1) ctx.lineTo(trail.points[0].x + 0.01, trail.points[0].y);
          ctx.stroke();
        }
      }
      if (hover) {
        for (const [radius, alpha] of [
          [11, 0.25],
          [5, 1],
        ]) {
          ctx.fillStyle = `rgba(${RED}, ${alpha})`;
          ctx.beginPath();
          ctx.arc(hover.x, hover.y, radius, 0, Math.PI * 2);
          ctx.fill();
        }
      }
      element.dataset.trails = String(trails.length);
      if (trails.length > 0) request();
    };
    const request = () => {
      if (!frame) frame = requestAnimationFrame(draw);
    };
    const at = (event: PointerEvent) => {
      const box = element.getBoundingClientRect();
      return { x: event.clientX - box.left, y: event.clientY - box.top };
    };
    const onDown = (event: PointerEvent) => {
      event.preventDefault();
      event.stopPropagation();
      if (event.button !== 0 || isModalOpen()) return;
      element.setPointerCapture?.(event.pointerId);
      current = { points: [at(event)], endedAt: null };
      trails.push(current);
      request();
    };
    const onMove = (event: PointerEvent) => {
      hover = at(event);
      if (current) current.points.push(hover);
      request();
    };
    const onUp = (event: PointerEvent) => {
      if (current) current.endedAt = performance.now();
      current = null;
      element.releasePointerCapture?.(event.pointerId);
      request();
    };
    const onLeave = () => {
      hover = null;
      request();
    };
    const swallow = (event: Event) => {
      event.preventDefault();
      event.stopPropagation();
    };
    element.addEventListener("pointerdown", onDown);
    element.addEventListener("pointermove", onMove);
    element.addEventListener("pointerup", onUp);
    element.addEventListener("pointercancel", onUp);
    element.addEventListener("pointerleave", onLeave);
    for (const type of ["click", "dblclick", "contextmenu", "mousedown"]) element.addEventListener(type, swallow);
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && !isModalOpen()) {
        event.preventDefault();
        endLaser(documentId);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => {
      observer.disconnect();
      if (frame) cancelAnimationFrame(frame);
      window.removeEventListener("keydown", onKey);
    };
  }, [documentId]);

  return <canvas ref={canvas} className="tv-pointer-layer" data-testid="pointer-layer" data-trails="0" />;
}
