/** The brand: the two words always read left to right, whatever the page's direction. */
export function Marca({ pequena = false }: { pequena?: boolean }) {
  return (
    <span className={`marca ${pequena ? "marca-pequena" : "marca-grande"}`} dir="ltr">
      <span className="marca-vornelle">Vornelle</span>
      <span className="marca-kestrun">Kestrun</span>
    </span>
  );
}
